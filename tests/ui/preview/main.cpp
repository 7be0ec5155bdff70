// Shows the screens over an in-memory store, for looking at them one at a time:
//   quenvo_screen_preview [lock|setup|change|pad|accounts|accounts-empty|settings|add|legal]
//   [--dark]
// ("add" runs the add-account flows over an empty account list; each button press starts one),
// or renders every screen in light and dark into PNG files:
//   quenvo_screen_preview --screenshots <folder> [--only <scene name start>]
// The PIN of the locked and unlocked stores is 135790.
#include "accounts/accounts_screen_state.h"
#include "add/add_account_flows.h"
#include "add/manual_entry_screen_state.h"
#include "core/json.h"
#include "core/packages.h"
#include "core/qr_frames.h"
#include "data/secure_key_value_store.h"
#include "framework/start_flow.h"
#include "framework/ui_setup.h"
#include "import/import_screen_state.h"
#include "platform/camera_scanner/linux/qt_camera_scanner.h"
#include "scan/scan_qr_screen_state.h"
#include "scan/transfer_scan_screen_state.h"
#include "screen_harness.h"
#include "security/verification_prompt.h"
#include "settings/backup_flows.h"
#include "settings/password_dialog_state.h"
#include "support/camera_frames.h"
#include "support/fake_camera_scanner.h"
#include "support/migration_fixtures.h"
#include "support/qr_decoder_helper.h"
#include "support/qr_images.h"
#include "support/run_task.h"
#include "transfer/transfer_receive_screen_state.h"
#include "transfer/transfer_send_screen_state.h"
#include "widgets/pin_pad_state.h"

#include <QClipboard>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using quenvo::AppLockService;
using quenvo::AppLockState;
using quenvo::Component;
using quenvo::ScanQrScreenState;
using quenvo::TransferScanScreenState;
using quenvo::test::FakeServices;
using quenvo::test::MemoryKeyValueStore;
using quenvo::test::ScreenHarness;
using Start = FakeServices::Start;

namespace {

// The error the real store gives for a keyring locked while in use.
std::exception_ptr lockedStoreError() {
    // Made without throwing, so that a scene can hand it to failNext before the store operation
    // that is to fail.
    return std::make_exception_ptr(quenvo::StorageError(
        quenvo::platform::ProtectedStorageFailure::locked,
        u"Magazyn haseł systemu jest zablokowany i nie udało się go odblokować. Odblokuj go i "
        u"spróbuj ponownie."_s));
}

// Takes any PIN and does nothing with it. It serves the pads that are only there as the page below
// another screen, or to be looked at.
class SilentOwner : public quenvo::PinPadOwner {
public:
    QCoro::Task<> onPinCompleted(QString) override { co_return; }
};

// What the screens of a scene work with: the services over fakes, on the event loop's time as
// the application runs, made when the scene asks for them. Declared before the harness, so
// that they outlive the screens over them.
class SceneServices {
public:
    // Each call replaces the whole set of services and gives the harness the new one. The scenes
    // call it before they show a screen, as the old services are gone afterwards.
    FakeServices &start(ScreenHarness &harness, Start start, bool biometricsOn = false) {
        _services =
            std::make_unique<FakeServices>(start, biometricsOn, &_timers, quenvo::systemClock());
        harness.provide(*_services->services);
        return *_services;
    }
    // Usable only after start(): before it there is nothing to refer to, and the arrow operator
    // gives a null pointer.
    FakeServices &operator*() { return *_services; }
    FakeServices *operator->() { return _services.get(); }

private:
    // The services get a pointer to this timer source. Being declared first, it is destroyed after
    // them.
    quenvo::QtTimerSource _timers;
    std::unique_ptr<FakeServices> _services;
};

// Converts to a plain QObject pointer, so owners and prompts of different classes reach the QML
// properties as one type.
QVariant object(QObject *value) {
    return QVariant::fromValue(value);
}

// Runs the event loop until `done` holds; false when it did not within ten seconds.
bool waitUntil(const std::function<bool()> &done) {
    // The condition is tested before the deadline, so one that already holds returns at once
    // without handling events, and one met in the last turn still counts. In between, events are
    // handled in turns of up to 20 ms.
    const QDeadlineTimer deadline(10'000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Searches depth first and returns the first match. An invisible item ends the search of its
// branch, because its children are not visible either, so a hidden item is reported like one that
// does not exist.
QQuickItem *find(QQuickItem *root, const QString &name) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = find(child, name)) return found;
    return nullptr;
}

QQuickItem *findInWindow(QQuickWindow *window, const QString &name) {
    // Climbs from the content item to the topmost parent first, so items that hang beside the
    // content are searched too.
    QQuickItem *root = window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    return find(root, name);
}

// Presses the digits on the pad's state instead of sending key events, so neither an active window
// nor the keyboard focus is needed.
void typeOnPad(QQuickWindow *window, const QString &digits) {
    QQuickItem *pad = findInWindow(window, u"pinPad"_s);
    auto *state = pad ? qvariant_cast<quenvo::PinPadState *>(pad->property("padState")) : nullptr;
    // A scene that types without a pad is a mistake in the scene itself, so the program stops here
    // rather than count one more failed picture.
    if (!state) qFatal("no PIN pad shown");
    for (const QChar digit : digits)
        state->press(QString(digit));
}

// A hidden message gives an empty text like an absent one, so a scene that waits for a non-empty
// text waits until the message can be seen.
QString padMessage(QQuickWindow *window) {
    QQuickItem *message = findInWindow(window, u"statusMessage"_s);
    return message ? message->property("text").toString() : QString();
}

// The accounts screen over the sample accounts, or over none.
QQuickItem *showAccounts(ScreenHarness &harness, SceneServices &services, bool empty) {
    // The accounts are loaded before the samples are added, and both happen before the screen is
    // shown, so it starts with its full list.
    FakeServices &unlocked = services.start(harness, Start::unlocked);
    unlocked.loadAccounts();
    if (!empty) quenvo::test::addSampleAccounts(unlocked);
    return harness.show(Component::accountsScreen);
}

// Takes the tile of the fourth account as the sign that the list is filled. It therefore needs at
// least four accounts, and over an empty list it would wait out its ten seconds and fail.
bool accountsShown(ScreenHarness &harness, SceneServices &services) {
    return waitUntil([&] {
        const QList<quenvo::OtpAccount> accounts = services->repository.accounts();
        return accounts.size() > 3 &&
               findInWindow(harness.window(), u"tile_"_s + accounts.at(3).id()) != nullptr;
    });
}

// A key as the keyboard sends it to the window.
void pressKey(ScreenHarness &harness, int key, const QString &text = {}) {
    // Sent straight to the window and handled before sendEvent returns. A letter needs its text as
    // well as its key code; for the arrow keys the text stays empty.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QGuiApplication::sendEvent(harness.window(), &press);
    QGuiApplication::sendEvent(harness.window(), &release);
}

// Gives the state as a plain QObject, which is enough for properties and for methods called by
// name. The result is null when the screen has no such property.
QObject *screenState(QQuickItem *screen) {
    return screen->property("screenState").value<QObject *>();
}

// Looks the popup up anew on each turn, since it may not have been created yet. A popup counts as
// opened only when its opening transition has ended, so the picture does not catch it halfway.
bool popupOpened(ScreenHarness &harness, const QString &name) {
    return waitUntil([&] {
        auto *popup = harness.host()->findChild<QObject *>(name);
        return popup && popup->property("opened").toBool();
    });
}

// A picture that keeps the QR decoder busy up to its time limit; empty when it could not be
// written.
QString slowImagePath() {
    // Static, so the folder lasts until the program ends: the picture is drawn and written once
    // and then read again by the other scenes and by the second theme.
    static const QTemporaryDir folder;
    QString path = folder.filePath(u"kafelki.png"_s);
    if (!QFile::exists(path) && !quenvo::test::qr_images::finderTiles({300, 300}).save(path))
        return {};
    return path;
}

// The spinner's arc starts as a dot.
void letArcGrow() {
    // A pause of 300 ms that keeps handling events, so the animation goes on meanwhile. A plain
    // sleep would leave the arc where it was.
    const QDeadlineTimer arcDrawn(300);
    waitUntil([&] { return arcDrawn.hasExpired(); });
}

// Adds from the slow picture; true once the screen shows that it is searching.
bool decodingSlowImage(ScreenHarness &harness, QQuickItem *screen) {
    // Walks the user's way: the add button, the sheet, the image option, the file dialog, and then
    // the chosen file. Each step waits for the popup it needs, and the first one that does not
    // come ends the scene as failed.
    const QString path = slowImagePath();
    if (path.isEmpty()) return false;
    QObject *state = screenState(screen);
    QMetaObject::invokeMethod(state, "addClicked");
    if (!popupOpened(harness, u"addAccountSheet"_s)) return false;
    QObject *sheet = harness.host()->findChild<QObject *>(u"addAccountSheet"_s);
    // Ends the sheet with the image option as its result, as a press on that option would, and the
    // flow behind it then opens the file dialog.
    QMetaObject::invokeMethod(
        sheet, "closeWith",
        Q_ARG(QVariant, QVariant::fromValue(quenvo::add_account::Choice::image)));
    QObject *dialog = nullptr;
    // The dialog is searched for on each turn, because it appears only after the flow has gone on.
    // The pointer found here is used below.
    if (!waitUntil([&] {
            dialog = harness.host()->findChild<QObject *>(u"fileDialog"_s);
            return dialog && dialog->property("visible").toBool();
        }))
        return false;
    // As the dialog does once the user has chosen: Qt's own takes the choice from its list.
    dialog->setProperty("selectedFile", QUrl::fromLocalFile(path));
    // The acceptance carries the file set just before to whoever waits for it, and close() then
    // takes the dialog away.
    QMetaObject::invokeMethod(dialog, "accepted");
    QMetaObject::invokeMethod(dialog, "close");
    // Waits not only for the search to begin but also for the sheet and the file list to go, so
    // that nothing covers the screen in the picture.
    if (!waitUntil([&] {
            return state->property("decoding").toBool() &&
                   !harness.host()->findChild<QObject *>(u"addAccountSheet"_s) &&
                   !findInWindow(harness.window(), u"fileDialogListView"_s);
        }))
        return false;
    letArcGrow();
    // Asked again after the pause: had the decoder finished meanwhile, the picture would show no
    // search and the scene must fail.
    return state->property("decoding").toBool();
}

// The settings with the sample accounts (or none) and the auto-lock after a minute.
QObject *showSettings(ScreenHarness &harness, SceneServices &services, bool accounts = true,
                      bool verification = true) {
    // The availability of verification is set before the screen is shown, because the screen asks
    // the device for it and builds its biometric row from the answer.
    FakeServices &unlocked = services.start(harness, Start::unlocked);
    unlocked.biometrics.available = verification;
    unlocked.loadAccounts();
    if (accounts) quenvo::test::addSampleAccounts(unlocked);
    // Run to its end first, so the auto-lock row shows the minute from the start.
    quenvo::test::runTask(unlocked.lockService->setAutoLockSeconds(60));
    QObject *state = screenState(harness.show(Component::settingsScreen));
    // Until the device has said whether it verifies users.
    const bool answered = waitUntil([&] {
        // The sign of an answer differs: a device that verifies enables the row, one that does not
        // leaves an explanation in the subtitle.
        return verification ? state->property("biometricRowEnabled").toBool()
                            : !state->property("biometricSubtitle").toString().isEmpty();
    });
    // Only a warning. The state is returned all the same, and the scene goes on with the row as it
    // is.
    if (!answered) qWarning("the biometric row shows no answer");
    return state;
}

// Opens the wipe confirmation from the settings.
bool wipeDialogShown(ScreenHarness &harness, QObject *settings) {
    // Works on the settings state that showSettings returned. Nothing is wiped yet: that waits for
    // the answer to the confirmation.
    QMetaObject::invokeMethod(settings, "wipeClicked");
    return popupOpened(harness, u"confirmDialog"_s);
}

// The pad goes underneath first, so that the form is pushed on top of another page and not shown
// as the only one. The caller should let the transition end before taking the picture.
quenvo::ManualEntryScreenState *showEmptyManualEntry(ScreenHarness &harness, SilentOwner &owner) {
    harness.showPad({{u"owner"_s, object(&owner)}});
    QQuickItem *screen = harness.pushOnTop(Component::manualEntryScreen);
    return qvariant_cast<quenvo::ManualEntryScreenState *>(screen->property("screenState"));
}

// The manual entry form filled in, with the advanced section open on HOTP or TOTP.
quenvo::ManualEntryScreenState *showManualEntry(ScreenHarness &harness, SilentOwner &owner,
                                                const QString &key, const QString &counter,
                                                bool hotp = true) {
    quenvo::ManualEntryScreenState *entry = showEmptyManualEntry(harness, owner);
    // Typed into the fields, as a user would.
    findInWindow(harness.window(), u"serviceFieldInput"_s)->setProperty("text", u"Microsoft"_s);
    // Sets the text of the input item itself, so the form learns of the key through its field. The
    // counter and the choice of type below go directly to the state instead.
    findInWindow(harness.window(), u"keyFieldInput"_s)->setProperty("text", key);
    entry->setCounter(counter);
    // Opened in code, as the counter and the type lie in the advanced section and would otherwise
    // not be in the picture.
    entry->setAdvancedOpen(true);
    entry->setHotp(hotp);
    return entry;
}

// The file dialog open, with its list of the folder filled in.
bool fileDialogShown(ScreenHarness &harness) {
    // A visible dialog is not enough, because its list is filled later. The list must hold at
    // least one entry, so the folder shown needs something the dialog lists, which is what
    // fillHome provides.
    return waitUntil([&] {
        auto *dialog = harness.host()->findChild<QObject *>(u"fileDialog"_s);
        QQuickItem *list = findInWindow(harness.window(), u"fileDialogListView"_s);
        return dialog && dialog->property("visible").toBool() && list &&
               list->property("count").toInt() > 0;
    });
}

// A home folder with a few pictures and documents, so that the file dialogs show the same
// files on every machine.
void fillHome(const QString &home) {
    // One fixed time for all files. Without it the dialogs would show the moment of the run, and
    // the pictures would differ each time.
    const QDateTime modified(QDate(2024, 5, 14), QTime(9, 41));
    const QList<std::pair<QString, qint64>> files{
        {u"Obrazy/Zrzut ekranu 2024-05-14 094100.png"_s, 182'000},
        {u"Obrazy/IMG_0001.JPG"_s, 2'400'000},
        {u"Obrazy/kod-qr-bank.png"_s, 12'300},
        {u"Obrazy/notatki.txt"_s, 800},
        {u"Obrazy/Wakacje/morze.jpg"_s, 3'100'000},
        {u"Dokumenty/quenvo-auth-kopia-2024-05-01.quenvobackup"_s, 5'600},
        {u"Dokumenty/umowa.pdf"_s, 310'000},
        {u"Dokumenty/Faktury/2024-04.pdf"_s, 95'000},
    };
    // The files have a name, a size and a date but no real content: resize only sets the length,
    // which is all that a listing shows. A file that cannot be prepared ends the program, since
    // the dialogs would then look different.
    for (const auto &[name, size] : files) {
        const QString path = home + u'/' + name;
        // Makes the whole path of folders, so entries in subfolders such as Obrazy/Wakacje need no
        // step of their own.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size) ||
            !file.setFileTime(modified, QFileDevice::FileModificationTime))
            qFatal("cannot write %s", qPrintable(path));
    }
    // The folders' names as a Polish desktop sets them.
    const QByteArray folders = "XDG_PICTURES_DIR=\"$HOME/Obrazy\"\n"
                               "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n";
    // The folder names in this file must match those in the list above, or the dialogs would open
    // on folders without the prepared files.
    QDir().mkpath(home + u"/.config"_s);
    QFile dirs(home + u"/.config/user-dirs.dirs"_s);
    if (!dirs.open(QIODevice::WriteOnly) || dirs.write(folders) != folders.size())
        qFatal("cannot write the user folders");
    // Paths looked up from here on lead into the prepared home. This has to happen before the
    // first scene opens a file dialog, and it stays in force for the rest of the process.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + u"/.config"_s));
}

// A screen that works with the services of an unlocked application.
QQuickItem *showUnlocked(ScreenHarness &harness, SceneServices &services, Component page,
                         const QVariantMap &properties = {}) {
    // Loads no accounts, so it suits pages that do not list them. The properties are passed on to
    // the page as it is created.
    services.start(harness, Start::unlocked);
    return harness.show(page, properties);
}

bool stackSettled(ScreenHarness &harness) {
    // A StackView is busy while a page slides in or out. Without this wait a picture could catch
    // two pages side by side. It gives false if the transition does not end within ten seconds.
    auto *stack = qvariant_cast<QObject *>(harness.window()->property("stack"));
    return waitUntil([&] { return !stack->property("busy").toBool(); });
}

// A frame has been drawn since the call, so the layouts hold their final sizes (a user's key
// comes no earlier).
bool frameDrawn(ScreenHarness &harness) {
    // Set by the frame signal below. The connection is cut before returning, because its lambda
    // refers to this local variable and a later frame would write to one that no longer exists.
    bool drawn = false;
    const QMetaObject::Connection connection =
        QObject::connect(harness.window(), &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
    // Requests the frame, as an idle window draws none and the wait would run to its limit.
    harness.window()->update();
    const bool done = waitUntil([&] { return drawn; });
    QObject::disconnect(connection);
    return done;
}

// Opens the add-account options whenever the pad is completed, which any six digits do.
class AddOnPress : public quenvo::PinPadOwner {
public:
    // Keeps references only, so the harness and the repository must stay alive as long as the pad
    // can call this owner.
    AddOnPress(ScreenHarness &harness, quenvo::AccountRepository &repository)
        : _harness(harness)
        , _repository(repository) {}
    // The digits are ignored. The coroutine stays suspended while the user goes through the chosen
    // flow and prints the number of accounts only after that flow has ended, whether or not it
    // added any.
    QCoro::Task<> onPinCompleted(QString) override {
        const quenvo::ScreenContext context(_harness.window(), _harness.host());
        co_await quenvo::showAddAccountOptions(context, _repository);
        QTextStream(stdout) << "accounts: " << _repository.accounts().size() << Qt::endl;
    }

private:
    ScreenHarness &_harness;
    quenvo::AccountRepository &_repository;
};

// The fingerprint dialog over the lock screen, as the shell shows it while the reader waits;
// `request` is what the reader last asked for.
bool fingerprintDialogShown(ScreenHarness &harness, SceneServices &services,
                            std::optional<quenvo::platform::UserVerificationPrompt> request) {
    // Biometrics are on, so the lock screen makes its own attempt. That attempt must fail, or the
    // screen would be unlocked behind the dialog.
    services.start(harness, Start::locked, true);
    services->biometrics.verifies = false;
    harness.show(Component::lockScreen);
    // Lives as long as the scene's window.
    auto *prompt = new quenvo::VerificationPrompt(u"Odblokuj Quenvo Auth"_s, harness.window());
    // The first request comes before the optional one, as with a reader that first asks for a
    // finger and then for another try. The dialog opens with the latest of them.
    prompt->report(quenvo::platform::UserVerificationPrompt::placeFinger);
    if (request) prompt->report(*request);
    const quenvo::ScreenContext context(harness.window(), harness.host());
    // The flow is deliberately not waited for: it would end only when the dialog is closed, which
    // the scene leaves to the end of its window.
    [[maybe_unused]] auto flow = quenvo::showDialog(context, Component::fingerprintDialog,
                                                    {{u"prompt"_s, object(prompt)}}, false);
    return popupOpened(harness, u"fingerprintDialog"_s);
}

// The backup password dialog over the pad with `typed` in its fields, over a state that lives
// as long as the window; null when it did not open.
quenvo::PasswordDialogState *showPasswordDialog(ScreenHarness &harness, bool confirm,
                                                const QString &typed, const QString &repeat) {
    // Gives the dialog a page to stand over. No services are needed, since nothing is encrypted or
    // read here.
    harness.showPad();
    auto *state = new quenvo::PasswordDialogState(confirm, harness.window());
    const quenvo::ScreenContext context(harness.window(), harness.host());
    // Asks without waiting for the password. Waiting would never end, because the fields are
    // filled only by the lines that follow.
    [[maybe_unused]] auto asking = state->ask(context);
    if (!popupOpened(harness, u"passwordDialog"_s)) return nullptr;
    // The fields exist only once the dialog is there, so they are filled after the wait above. The
    // repetition field is touched only when confirm is set, as a dialog that asks once does not
    // have it.
    findInWindow(harness.window(), u"passwordFieldInput"_s)->setProperty("text", typed);
    if (confirm) findInWindow(harness.window(), u"repeatFieldInput"_s)->setProperty("text", repeat);
    return state;
}

// The receive screen over the sample accounts, pushed on top of another page as when it is
// opened; with a package of the sample accounts received when `received`.
// A camera that works, for the camera's screens and the rows that open them.
std::shared_ptr<quenvo::test::FakeCameraScanner> workingCamera(FakeServices &services) {
    // Callers use it after start() and before showing the screen. They can ignore the result,
    // because the services keep the scanner alive through their own shared pointer.
    auto cameras = std::make_shared<quenvo::test::FakeCameraScanner>();
    cameras->state->torch = true;
    services.services->setCameras(cameras);
    return cameras;
}

quenvo::TransferReceiveScreenState *showReceive(ScreenHarness &harness, SceneServices &services,
                                                SilentOwner &owner, bool received,
                                                bool camera = false) {
    // The camera is put in place before the screen is pushed, so the screen finds it when it is
    // created.
    FakeServices &unlocked = services.start(harness, Start::unlocked);
    if (camera) workingCamera(unlocked);
    unlocked.loadAccounts();
    harness.showPad({{u"owner"_s, object(&owner)}});
    QQuickItem *screen = harness.pushOnTop(Component::transferReceiveScreen);
    auto *state =
        qvariant_cast<quenvo::TransferReceiveScreenState *>(screen->property("screenState"));
    // Builds a genuine package: the sample accounts are added, sealed with a code and removed
    // again, and then each frame goes to the screen as if it had been read from an image.
    if (received) {
        quenvo::test::addSampleAccounts(unlocked);
        // The same code is typed in receive-busy, so the package opens there. receive-error types
        // one that ends in 24 instead of 23.
        const QString sealed = quenvo::test::runTask(
            quenvo::sealTransfer(unlocked.repository.accounts(), u"ABCDE-FGH23"_s));
        // Received from elsewhere: not listed here yet.
        for (const quenvo::OtpAccount &account : unlocked.repository.accounts())
            quenvo::test::runTask(unlocked.repository.remove(account.id()));
        for (const QString &frame : quenvo::toQrFrames(sealed))
            state->onFrame(frame);
    }
    return state;
}

// The import screen pushed on top of another page; with `codes` of the sample export read,
// of which the first is listed already.
quenvo::ImportScreenState *showImport(ScreenHarness &harness, SceneServices &services,
                                      SilentOwner &owner, int codes) {
    namespace fixture = quenvo::test::migration;
    // The repository starts with one account whose issuer, name and key equal those of the first
    // entry in the first batch. The preview thereby has an account to recognise as already listed.
    FakeServices &unlocked = services.start(harness, Start::unlocked);
    const QByteArray key("12345678901234567890");
    unlocked.loadAccounts({quenvo::OtpAccount(
        quenvo::OtpAccount::newId(), u"Bank Polski"_s, u"jan.kowalski@example.com"_s, key,
        quenvo::OtpType::totp, quenvo::OtpAlgorithm::sha1, 6, 30, 0)});
    harness.showPad({{u"owner"_s, object(&owner)}});
    QQuickItem *screen = harness.pushOnTop(Component::importScreen);
    auto *state = qvariant_cast<quenvo::ImportScreenState *>(screen->property("screenState"));
    fixture::Entry md5{key, u"stary-serwer"_s, u"Intranet"_s, 4};
    fixture::Entry hotp{key, u"admin"_s, u"VPN firmowy"_s, 1, 2, 1, 12};
    // Three batches of three, three and one entries, seven in all. import-preview expects five of
    // them to be checked once the whole set has been read.
    const QList<QList<fixture::Entry>> batch{
        {{key, u"jan.kowalski@example.com"_s, u"Bank Polski"_s},
         {key, u"Zażółć gęślą jaźń 🔐"_s, u"Sklep internetowy"_s},
         hotp},
        {{key, u"ola@example.com"_s, u"Poczta"_s}, md5, {key, u"kuba"_s, QString()}},
        {{key, u"ewa"_s, u"Forum"_s}},
    };
    // codes must lie between 0 and 3, as it indexes the batches. Each link states a total of 3 and
    // its own place i, so with two codes the set is still incomplete, and import-missing relies on
    // that.
    for (int i = 0; i < codes; ++i)
        state->takeText(fixture::link(batch[i], 3, i, 4242));
    return state;
}

// A screenshot of the sender's screen with the QR code of `frame`, or of a screen without one.
QByteArray frameScreenshot(const QString &frame) {
    namespace qr_images = quenvo::test::qr_images;
    // A busy background makes the reader search for the code as in a real screenshot. An empty
    // frame leaves only the background, which is how receive-not-recognised gets images without a
    // code.
    QImage image = qr_images::busyScreenshot(QSize(1000, 800), 3);
    if (!frame.isEmpty()) qr_images::draw(image, QPoint(180, 60), frame, {.modulePixels = 4});
    return qr_images::encoded(image, "PNG");
}

// A photo-like camera picture with the QR code of `text`, shown in the camera view of the
// screen on top, once its picture is there.
bool showCameraPicture(ScreenHarness &harness, const QString &text) {
    // The video item may appear only after the page has been set up, so the picture waits for it.
    // Once it is there, the lookup further down finds it again.
    if (!waitUntil([&] { return findInWindow(harness.window(), u"cameraVideo"_s); })) return false;
    QImage picture = quenvo::test::qr_images::busyScreenshot({1280, 720}, 3);
    // The code's width in modules plus a margin of four on either side.
    const int side = quenvo::test::qr_images::encode(text).size + 8;
    // Makes the code about 560 pixels wide in a picture 720 high, but never draws a module smaller
    // than 2 pixels. A code of 29 modules has a side of 37, so each module gets 560 / 37 = 15
    // pixels and the whole is 555 wide.
    const int modulePixels = qMax(2, 560 / side);
    // 640 and 360 are the centre of the picture. In the example above the corner lies 555 / 2 =
    // 277 pixels to the left of it and above it, at 363 and 83.
    quenvo::test::qr_images::draw(picture,
                                  {640 - side * modulePixels / 2, 360 - side * modulePixels / 2},
                                  text, {.modulePixels = modulePixels});
    const QVideoFrame frame = quenvo::test::cameraFrame(
        picture, QVideoFrameFormat::pixelFormatFromImageFormat(QImage::Format_ARGB32));
    // The frame is put straight into the sink of the view, past the fake camera. It is only a
    // picture to look at; a scene that needs a detection calls onDetect itself.
    auto *sink = qvariant_cast<QVideoSink *>(
        findInWindow(harness.window(), u"cameraVideo"_s)->property("videoSink"));
    if (!sink) return false;
    sink->setVideoFrame(frame);
    return true;
}

// `code` typed into the field, then the button pressed.
void importTyped(ScreenHarness &harness, quenvo::TransferReceiveScreenState *state,
                 const QString &code) {
    // The screen must already hold a complete package, since the code field belongs to that stage.
    // The import starts here, and its result is left for the scene to wait for.
    findInWindow(harness.window(), u"codeFieldInput"_s)->setProperty("text", code);
    state->importAccounts();
}

// The transfer send screen over the sample accounts.
quenvo::TransferSendScreenState *showTransferSend(ScreenHarness &harness, SceneServices &services,
                                                  bool oneAccount = false) {
    // The accounts are in place before the screen is shown, because the selection is made from
    // those it finds.
    FakeServices &unlocked = services.start(harness, Start::unlocked);
    unlocked.loadAccounts();
    quenvo::test::addSampleAccounts(unlocked);
    QQuickItem *screen = harness.show(Component::transferSendScreen);
    auto *state = qvariant_cast<quenvo::TransferSendScreenState *>(screen->property("screenState"));
    // Each account starts out selected, so switching off all but the first leaves exactly one.
    // That package fits into a single QR code, which transfer-result checks.
    if (oneAccount)
        for (const quenvo::OtpAccount &account : unlocked.repository.accounts().mid(1))
            state->toggle(account.id());
    return state;
}

// "Dalej" pressed; true once the confirmation is open.
bool transferConfirmOpen(ScreenHarness &harness, quenvo::TransferSendScreenState *state) {
    // Sealing has not begun at this point; it follows the answer to the dialog. A scene that
    // replaces the sealer can therefore do so at any time before that answer.
    QMetaObject::invokeMethod(state, "continueClicked");
    return popupOpened(harness, u"confirmDialog"_s);
}

// The confirmation answered; true once `done` holds and the dialog has gone.
bool transferConfirmed(ScreenHarness &harness, quenvo::TransferSendScreenState *state,
                       const std::function<bool()> &done) {
    if (!transferConfirmOpen(harness, state)) return false;
    // Gives the dialog the result that its confirming button would give, and the flow waiting for
    // it goes on to the sealing.
    QMetaObject::invokeMethod(harness.host()->findChild<QObject *>(u"confirmDialog"_s), "closeWith",
                              Q_ARG(QVariant, QVariant(true)));
    // All three conditions have to hold in the same turn: the scene's own, the dialog gone and no
    // page still sliding, so the picture shows the screen alone.
    return waitUntil([&] {
        return done() && !harness.host()->findChild<QObject *>(u"confirmDialog"_s) &&
               stackSettled(harness);
    });
}

// Never yields a package: it waits for the gate and then fails. With a gate finished beforehand it
// fails at once, and with one that opens later it keeps the screen sealing until then. The gate is
// taken by value so that it lives as long as the coroutine.
QCoro::Task<QString> sealingHeld(quenvo::PendingResult gate) {
    co_await gate;
    throw std::runtime_error("the scene is over");
}

// What one screenshot shows; returns false when the screen did not get there.
struct Scene {
    // Names the picture file and is matched from its start by the only option. It is also what
    // sizedScenes refers to, so renaming a scene means changing both places.
    QString name;
    // The references hold for one picture only. A scene may leave flows suspended on them, but
    // must not keep them for a later scene.
    std::function<bool(ScreenHarness &, SceneServices &, SilentOwner &)> show;
};

// The scenes share nothing but the slow picture, the prepared home and the clipboard: each gets
// new services and a new window, so one can be added or run alone. The generic services parameter
// takes its type from Scene::show.
QList<Scene> scenes() {
    return {
        {u"pad"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             harness.showPad({{u"owner"_s, object(&owner)}});
             // Three of six digits, so the picture shows filled and empty dots together and no PIN
             // is handed to the owner.
             typeOnPad(harness.window(), u"135"_s);
             return true;
         }},
        {u"lock"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             services.start(harness, Start::locked, true);
             // The button for biometrics is to be seen, but the attempt that the lock screen makes
             // by itself must not unlock it.
             services->biometrics.verifies = false;
             harness.show(Component::lockScreen);
             typeOnPad(harness.window(), u"000000"_s);
             // The PIN check need not end within the sixth press, so the picture waits for the
             // message about the wrong PIN.
             return waitUntil([&] { return !padMessage(harness.window()).isEmpty(); });
         }},
        {u"lock-lockout"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             services.start(harness, Start::locked, true);
             services->biometrics.verifies = false;
             // The fifth wrong PIN starts the pause. They go to the service before the screen
             // exists, so the screen opens with the countdown already running.
             for (int i = 0; i < 5; ++i)
                 quenvo::test::runTask(services->lockService->unlockWithPin(u"000000"_s));
             harness.show(Component::lockScreen);
             return true;
         }},
        {u"lock-lockout-damaged"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             services.start(harness, Start::locked);
             // Replaced after the services have started, so init() has to read the store again
             // before the screen is shown.
             services->store.entries.insert(quenvo::StoreKeys::lockFailures, u"not json"_s);
             quenvo::test::runTask(services->lockService->init());
             harness.show(Component::lockScreen);
             // Confirms that the service took the record for damaged; otherwise the picture would
             // show an ordinary lock screen.
             return services->lockService->failuresDamaged();
         }},
        {u"lock-forgot-dialog"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             services.start(harness, Start::locked);
             QQuickItem *screen = harness.show(Component::lockScreen);
             QMetaObject::invokeMethod(screen->property("screenState").value<QObject *>(),
                                       "forgotPinClicked");
             return waitUntil([&] {
                 auto *dialog = harness.host()->findChild<QObject *>(u"confirmDialog"_s);
                 return dialog && dialog->property("opened").toBool();
             });
         }},
        {u"lock-fingerprint"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             // Without a further request the dialog stays at the first one, to place the finger.
             return fingerprintDialogShown(harness, services, std::nullopt);
         }},
        {u"lock-fingerprint-retry"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             return fingerprintDialogShown(
                 harness, services, quenvo::platform::UserVerificationPrompt::removeAndRetry);
         }},
        {u"setup"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             services.start(harness, Start::firstStart);
             harness.show(Component::pinSetupScreen);
             // The first PIN is refused as too simple, and the two digits after it begin the next
             // entry, so the pad is seen partly filled again after a refusal.
             typeOnPad(harness.window(), u"111111"_s);
             typeOnPad(harness.window(), u"24"_s);
             return true;
         }},
        {u"setup-store-error"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             services.start(harness, Start::firstStart);
             // Without the biometric offer the repetition goes straight to the write, which is the
             // one made to fail below.
             services->biometrics.available = false;
             harness.show(Component::pinSetupScreen);
             typeOnPad(harness.window(), u"246810"_s);
             // Armed between the two entries, because the PIN is written only after its
             // repetition.
             services->store.failNext(MemoryKeyValueStore::Operation::write, lockedStoreError());
             typeOnPad(harness.window(), u"246810"_s);
             return waitUntil([&] { return !padMessage(harness.window()).isEmpty(); });
         }},
        {u"setup-biometric-dialog"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             services.start(harness, Start::firstStart);
             harness.show(Component::pinSetupScreen);
             // The same PIN twice leads to the offer. It is left unanswered, so the flow stops
             // there and the picture shows the dialog.
             typeOnPad(harness.window(), u"246810"_s);
             typeOnPad(harness.window(), u"246810"_s);
             return waitUntil([&] {
                 auto *dialog = harness.host()->findChild<QObject *>(u"confirmDialog"_s);
                 return dialog && dialog->property("opened").toBool();
             });
         }},
        {u"change"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             services.start(harness, Start::unlocked);
             harness.show(Component::changePinScreen);
             typeOnPad(harness.window(), quenvo::test::rightPin);
             typeOnPad(harness.window(), u"246810"_s);
             // Differs in the last digit. The mismatch is found without asking the store, so the
             // message is there at once and is checked without a wait.
             typeOnPad(harness.window(), u"246811"_s);
             return !padMessage(harness.window()).isEmpty();
         }},
        {u"add-sheet"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             harness.showPad({{u"owner"_s, object(&owner)}});
             const quenvo::ScreenContext context(harness.window(), harness.host());
             // The sheet is opened and its answer is not awaited, as nothing in the scene gives
             // one.
             [[maybe_unused]] auto flow =
                 quenvo::showSheet(context, Component::addAccountSheet, {});
             return popupOpened(harness, u"addAccountSheet"_s);
         }},
        {u"add-sheet-camera"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             // The same sheet as in the scene before, but over services with a camera, so the
             // options that depend on one can be compared.
             workingCamera(services.start(harness, Start::unlocked));
             harness.showPad({{u"owner"_s, object(&owner)}});
             const quenvo::ScreenContext context(harness.window(), harness.host());
             [[maybe_unused]] auto flow =
                 quenvo::showSheet(context, Component::addAccountSheet, {});
             return popupOpened(harness, u"addAccountSheet"_s);
         }},
        {u"scan"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             workingCamera(services.start(harness, Start::unlocked));
             harness.showPad({{u"owner"_s, object(&owner)}});
             harness.pushOnTop(Component::scanQrScreen);
             // The page has to come to rest first; only then is the picture put into its camera
             // view.
             return stackSettled(harness) &&
                    showCameraPicture(harness,
                                      u"otpauth://totp/Bank:jan?secret=JBFHX9CSUMMI2IFV"_s);
         }},
        {u"scan-rejected"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             workingCamera(services.start(harness, Start::unlocked));
             harness.showPad({{u"owner"_s, object(&owner)}});
             QQuickItem *screen = harness.pushOnTop(Component::scanQrScreen);
             auto *state = qvariant_cast<ScanQrScreenState *>(screen->property("screenState"));
             if (!stackSettled(harness) || !showCameraPicture(harness, u"https://example.com/"_s))
                 return false;
             // Reports the same text that the picture shows, since the frame put into the view is
             // not decoded here. A web address is no account link, so the screen answers with a
             // notice.
             state->onDetect({u"https://example.com/"_s});
             return waitUntil([&] { return harness.host()->noticeVisible(); });
         }},
        {u"scan-no-camera"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             services.start(harness, Start::unlocked)
                 .services->setCameras(std::make_shared<quenvo::platform::QtCameraScanner>());
             harness.showPad({{u"owner"_s, object(&owner)}});
             harness.pushOnTop(Component::scanQrScreen);
             return stackSettled(harness);
         }},
        {u"paste-dialog"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             harness.showPad({{u"owner"_s, object(&owner)}});
             const quenvo::ScreenContext context(harness.window(), harness.host());
             [[maybe_unused]] auto flow =
                 quenvo::showDialog(context, Component::pasteLinkDialog, {});
             // Opened with no properties and left alone, which shows the dialog in its first
             // state.
             return popupOpened(harness, u"pasteLinkDialog"_s);
         }},
        {u"paste-dialog-too-long"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             harness.showPad({{u"owner"_s, object(&owner)}});
             const quenvo::ScreenContext context(harness.window(), harness.host());
             [[maybe_unused]] auto flow =
                 quenvo::showDialog(context, Component::pasteLinkDialog, {});
             if (!popupOpened(harness, u"pasteLinkDialog"_s)) return false;
             // The text to paste has to be on the clipboard before paste is called. This replaces
             // whatever was there, and the long text is still on it when the scene has ended.
             QGuiApplication::clipboard()->setText(QString(9000, u'a'));
             QMetaObject::invokeMethod(harness.host()->findChild<QObject *>(u"pasteLinkDialog"_s),
                                       "paste");
             // Finding the item is enough, as a hidden one is not found. The error must be there
             // as soon as paste returns.
             return findInWindow(harness.window(), u"linkError"_s) != nullptr;
         }},
        {u"pick-dialog"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             harness.showPad({{u"owner"_s, object(&owner)}});
             // The choice is left open, so the dialog stays on screen until the window goes. Its
             // list shows the pictures that fillHome prepared.
             [[maybe_unused]] auto choosing = harness.host()->pickFile(
                 quenvo::add_account::imageExtensions(), quenvo::UiHost::FileKind::qrImage);
             return fileDialogShown(harness);
         }},
        {u"pick-dialog-wide"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             // The size of the application's window.
             harness.window()->resize(1280, 720);
             harness.showPad({{u"owner"_s, object(&owner)}});
             [[maybe_unused]] auto choosing = harness.host()->pickFile(
                 quenvo::add_account::imageExtensions(), quenvo::UiHost::FileKind::qrImage);
             // The list must be filled before an entry is chosen: an index set on an empty list
             // would have no row to mark.
             if (!fileDialogShown(harness)) return false;
             // The second file chosen, as with the arrow keys.
             findInWindow(harness.window(), u"fileDialogListView"_s)
                 ->setProperty("currentIndex", 1);
             return true;
         }},
        {u"save-dialog"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             harness.showPad({{u"owner"_s, object(&owner)}});
             // The list must not be empty here either, so this scene depends on the prepared
             // folders like those that open a file.
             [[maybe_unused]] auto choosing = harness.host()->saveFile(u"konta.quenvoauth"_s);
             return fileDialogShown(harness);
         }},
        {u"manual-new"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             showEmptyManualEntry(harness, owner);
             return stackSettled(harness);
         }},
        {u"manual"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             showManualEntry(harness, owner, u"JBSW Y3DP EHPK 3PXP"_s, u"5"_s);
             // The keyboard's focus ring on the chosen segment.
             if (!stackSettled(harness)) return false;
             // The reason matters: Qt Quick's controls show their focus ring for focus that came
             // by the keyboard, and a Tab counts as that. The other scenes with a ring use the
             // same reason.
             findInWindow(harness.window(), u"hotpSegment"_s)->forceActiveFocus(Qt::TabFocusReason);
             return true;
         }},
        {u"manual-totp"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             // With false for the last argument the advanced section is open on the time-based
             // type, so the counter given here does not decide anything.
             showManualEntry(harness, owner, u"JBSW Y3DP EHPK 3PXP"_s, u"0"_s, false);
             return stackSettled(harness);
         }},
        {u"manual-menu"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             showManualEntry(harness, owner, u"JBSW Y3DP EHPK 3PXP"_s, u"0"_s, false);
             if (!stackSettled(harness)) return false;
             // The menu belongs to the box and is reached through its popup property, so it needs
             // no object name. The box must be visible, which the open advanced section provides.
             QQuickItem *box = findInWindow(harness.window(), u"digitsBox"_s);
             QObject *menu = box->property("popup").value<QObject *>();
             QMetaObject::invokeMethod(menu, "open");
             return waitUntil([&] { return menu->property("opened").toBool(); });
         }},
        {u"manual-errors"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             // Both values are wrong: the digit 1 is not in the Base32 alphabet, which has only 2
             // to 7, and a counter cannot be negative.
             quenvo::ManualEntryScreenState *entry =
                 showManualEntry(harness, owner, u"ABC1"_s, u"-1"_s);
             entry->setKeyVisible(true);
             // The errors come with the attempt to save. Of the two, the counter's is the one
             // checked as a sign that the picture shows them.
             entry->save();
             return stackSettled(harness) && !entry->counterError().isEmpty();
         }},
        {u"manual-names-too-long"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             quenvo::ManualEntryScreenState *entry = showEmptyManualEntry(harness, owner);
             // 26 times ten characters make 260, and the account name below comes to 11 times 24,
             // or 264. The key is valid, so only the names keep the form from being saved.
             findInWindow(harness.window(), u"serviceFieldInput"_s)
                 ->setProperty("text", u"Microsoft "_s.repeated(26));
             findInWindow(harness.window(), u"accountFieldInput"_s)
                 ->setProperty("text", u"jan.kowalski@example.pl "_s.repeated(11));
             findInWindow(harness.window(), u"keyFieldInput"_s)
                 ->setProperty("text", u"JBSW Y3DP EHPK 3PXP"_s);
             entry->save();
             return stackSettled(harness) && !entry->serviceError().isEmpty();
         }},
        {u"change-done"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             services.start(harness, Start::unlocked);
             harness.showPad({{u"owner"_s, object(&owner)}});
             harness.pushOnTop(Component::changePinScreen);
             typeOnPad(harness.window(), quenvo::test::rightPin);
             typeOnPad(harness.window(), u"246810"_s);
             // The repetition matches, so the screen stores the new PIN and takes itself off the
             // stack. The notice appears over the pad left below.
             typeOnPad(harness.window(), u"246810"_s);
             // Until the pop animation has ended, too.
             return waitUntil([&] {
                 auto *stack = qvariant_cast<QObject *>(harness.window()->property("stack"));
                 return harness.host()->noticeVisible() && !stack->property("busy").toBool();
             });
         }},
        {u"receive"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             // No camera is set up and nothing has been received, so this is the screen as it
             // first opens.
             showReceive(harness, services, owner, false);
             return stackSettled(harness);
         }},
        {u"receive-camera"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             showReceive(harness, services, owner, false, true);
             return stackSettled(harness);
         }},
        {u"receive-camera-scan"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             quenvo::TransferReceiveScreenState *state =
                 showReceive(harness, services, owner, false, true);
             // Opens the scanning page on top of the receive screen. Its state is then looked for
             // among the children of the window, as it does not exist before the page does.
             state->scanWithCamera();
             if (!waitUntil(
                     [&] { return harness.window()->findChild<TransferScanScreenState *>(); }))
                 return false;
             auto *scan = harness.window()->findChild<TransferScanScreenState *>();
             // 3500 characters have to give at least four frames, because the one at index 3 is
             // used below.
             const QStringList frames = quenvo::toQrFrames(QString(3500, u'A'));
             // The first and the fourth frame are reported as read, out of sequence, so the count
             // is at two. The second frame is then only shown in the view and not reported.
             scan->onDetect({frames[0]});
             scan->onDetect({frames[3]});
             return stackSettled(harness) && showCameraPicture(harness, frames[1]);
         }},
        {u"receive-counted"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             quenvo::TransferReceiveScreenState *state =
                 showReceive(harness, services, owner, false);
             // 1700 characters give a set of three frames, which is the total that the notice
             // below names.
             const QStringList frames = quenvo::toQrFrames(QString(1700, u'A'));
             // One frame from the middle of the set: the count goes by how many have arrived, not
             // by their place.
             state->onFrame(frames[1]);
             // The notice that reading the first image of a set of three gives.
             quenvo::snack(state->context(), u"Odebrano 1 z 3 kodów. Wybierz kolejny obraz."_s);
             return stackSettled(harness) &&
                    waitUntil([&] { return harness.host()->noticeVisible(); });
         }},
        {u"receive-several-read"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             quenvo::TransferReceiveScreenState *state =
                 showReceive(harness, services, owner, false);
             // The transition ends before the images are handed over, so the notice is not over
             // while the page is still moving in.
             if (!stackSettled(harness)) return false;
             // Two screenshots of a set of three, chosen at once.
             QList<QByteArray> images;
             for (const QString &frame : quenvo::toQrFrames(QString(1700, u'A')).mid(0, 2))
                 images.append(frameScreenshot(frame));
             // The flow is started and left to run by itself; the scene only watches for the
             // notice that it ends with. Two of three frames are given, so the set stays
             // incomplete.
             quenvo::startFlow(state->readImagesFlow(state->context(), images));
             return waitUntil([&] { return harness.host()->noticeVisible(); });
         }},
        {u"receive-not-recognised"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             quenvo::TransferReceiveScreenState *state =
                 showReceive(harness, services, owner, false);
             if (!stackSettled(harness)) return false;
             // Two images with nothing to find, since an empty frame draws no code. The notice for
             // several images is wanted here, not the one for a single image.
             const QList<QByteArray> images{frameScreenshot({}), frameScreenshot({})};
             quenvo::startFlow(state->readImagesFlow(state->context(), images));
             return waitUntil([&] { return harness.host()->noticeVisible(); });
         }},
        {u"receive-reading"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             quenvo::TransferReceiveScreenState *state =
                 showReceive(harness, services, owner, false);
             // If the slow picture could not be written, the path is empty, the file does not open
             // and the scene fails without starting a flow.
             QFile image(slowImagePath());
             if (!stackSettled(harness) || !image.open(QIODevice::ReadOnly)) return false;
             // The file is read in full before the flow begins, so the flow has the bytes and not
             // the file, which closes at the end of the scene.
             quenvo::startFlow(state->readImageFlow(state->context(), image.readAll()));
             letArcGrow();
             // Still true after the pause only because the picture keeps the decoder busy for
             // longer than that.
             return state->reading();
         }},
        {u"receive-code"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             showReceive(harness, services, owner, true);
             return stackSettled(harness);
         }},
        {u"receive-busy"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             // This call adds and removes the sample accounts and waits for each step, so the hold
             // on writes must come after it. Otherwise the preparation itself would get stuck.
             quenvo::TransferReceiveScreenState *state =
                 showReceive(harness, services, owner, true);
             if (!stackSettled(harness)) return false;
             // The accounts are written last; held there, the import stays under way.
             services->store.hold(MemoryKeyValueStore::Operation::write);
             importTyped(harness, state, u"ABCDE-FGH23"_s);
             // Opened and waiting on the store: nothing of the import runs after the scene.
             return waitUntil([&] { return services->store.heldCount() > 0; }) && state->busy();
         }},
        {u"receive-error"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             quenvo::TransferReceiveScreenState *state =
                 showReceive(harness, services, owner, true);
             if (!stackSettled(harness)) return false;
             // Differs from the code of the package in its last digit, so the package does not
             // open and nothing is imported.
             importTyped(harness, state, u"abcde-fgh24"_s);
             return waitUntil([&] { return !state->error().isEmpty(); });
         }},
        {u"import"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             showImport(harness, services, owner, 0);
             return stackSettled(harness);
         }},
        {u"import-missing"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             // Two codes of a set of three, which makes the screen say what is still to come. The
             // check comes first because the text is there as soon as the codes are read.
             return !showImport(harness, services, owner, 2)->missingText().isEmpty() &&
                    stackSettled(harness);
         }},
        {u"import-preview"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             // With the third code the set is complete and the list replaces the request for more.
             // Five of the seven entries are checked by default.
             return showImport(harness, services, owner, 3)->checkedCount() == 5 &&
                    stackSettled(harness);
         }},
        {u"accounts"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showAccounts(harness, services, false);
             return accountsShown(harness, services);
         }},
        {u"accounts-copied"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             QQuickItem *screen = showAccounts(harness, services, false);
             if (!accountsShown(harness, services)) return false;
             // The click copies the code of the first account and brings up the notice at the
             // bottom of the window, which pushes the add button upwards.
             QMetaObject::invokeMethod(screenState(screen), "rowClicked",
                                       Q_ARG(QString, services->repository.accounts()[0].id()));
             // Until the add button has moved above the notice.
             return waitUntil([&] {
                 QQuickItem *bar = findInWindow(harness.window(), u"noticeBar"_s);
                 QQuickItem *add = findInWindow(harness.window(), u"addButton"_s);
                 // Scene coordinates grow downwards: the lower edge of the button must be at least
                 // 16 pixels above the upper edge of the notice. With the notice at 700 the button
                 // has to end at 684 or higher.
                 return bar && add &&
                        add->mapToScene(QPointF(0, add->height())).y() <=
                            bar->mapToScene(QPointF()).y() - 16;
             });
         }},
        // Right-to-left names, and one stored with a direction override by an earlier version:
        // each stays within its own row's text.
        {u"accounts-rtl"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             FakeServices &unlocked = services.start(harness, Start::unlocked);
             const QByteArray secret = QByteArrayLiteral("12345678901234567890");
             // The accounts are built as JSON and not added through the repository, so the names
             // stand in the store exactly as written here, direction characters included.
             quenvo::Json array = quenvo::Json::array();
             int number = 0;
             for (const auto &[issuer, name] : QList<std::pair<QString, QString>>{
                      {u"\u0645\u0635\u0631\u0641"_s, u"ahmed@example.com"_s},
                      {u"\u202Ekoobecaf\u202C"_s, u"jan (zapisane wcześniej)"_s},
                      {u"GitHub"_s, u"\u05D3\u05E0\u05D4"_s},
                      {u"Google"_s, u"jan.kowalski@example.pl"_s}})
                 array.push_back(quenvo::OtpAccount(u"preview-rtl-%1"_s.arg(++number), issuer, name,
                                                    secret, quenvo::OtpType::totp,
                                                    quenvo::OtpAlgorithm::sha1, 6, 30, 0)
                                     .toJson());
             // Has to be in the store before loadAccounts reads it. The four entries are also the
             // fewest that accountsShown accepts.
             unlocked.store.entries.insert(quenvo::StoreKeys::accounts,
                                           QString::fromUtf8(quenvo::json::dump(array)));
             unlocked.loadAccounts();
             harness.show(Component::accountsScreen);
             return accountsShown(harness, services);
         }},
        // The keyboard on the second row: its ring.
        {u"accounts-keyboard"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showAccounts(harness, services, false);
             if (!accountsShown(harness, services)) return false;
             // Two presses lead to index 1, the second row. The wait below checks the list's own
             // index, as the ring itself cannot be asked for.
             pressKey(harness, Qt::Key_Down);
             pressKey(harness, Qt::Key_Down);
             return waitUntil([&] {
                 QQuickItem *list = findInWindow(harness.window(), u"accountList"_s);
                 return list && list->property("currentIndex").toInt() == 1;
             });
         }},
        // A letter typed on the list: the search it started.
        {u"accounts-typed"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showAccounts(harness, services, false);
             if (!accountsShown(harness, services)) return false;
             // The letter goes to the list, which has the focus, and not to the search field. That
             // the field then has the focus shows that the typing started the search.
             pressKey(harness, Qt::Key_G, u"g"_s);
             return waitUntil([&] {
                 QQuickItem *field = findInWindow(harness.window(), u"searchField"_s);
                 return field && field->hasActiveFocus();
             });
         }},
        {u"accounts-search"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             QQuickItem *screen = showAccounts(harness, services, false);
             screenState(screen)->setProperty("search", u"zzz"_s);
             return true;
         }},
        {u"accounts-empty"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showAccounts(harness, services, true);
             return true;
         }},
        {u"accounts-decoding"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             QQuickItem *screen = showAccounts(harness, services, false);
             // The list has to be there before the search for a code begins, so that the spinner
             // is seen over a filled screen. If the list does not come, no decoding is started.
             return accountsShown(harness, services) && decodingSlowImage(harness, screen);
         }},
        {u"accounts-empty-decoding"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             QQuickItem *screen = showAccounts(harness, services, true);
             // No wait for tiles here, since an empty list would never satisfy accountsShown.
             return decodingSlowImage(harness, screen);
         }},
        {u"accounts-menu"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             QQuickItem *screen = showAccounts(harness, services, false);
             if (!accountsShown(harness, services)) return false;
             // Called on the state with the id of the first account, as a press on its menu button
             // would do. The menu is then left open.
             QMetaObject::invokeMethod(screenState(screen), "menuClicked",
                                       Q_ARG(QString, services->repository.accounts()[0].id()));
             return waitUntil([&] {
                 auto *sheet = harness.host()->findChild<QObject *>(u"accountMenu"_s);
                 return sheet && sheet->property("opened").toBool();
             });
         }},
        {u"accounts-rename"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             QQuickItem *screen = showAccounts(harness, services, false);
             if (!accountsShown(harness, services)) return false;
             // Copied before the menu opens, so the call below does not depend on the list staying
             // the same.
             const QString id = services->repository.accounts()[0].id();
             QMetaObject::invokeMethod(screenState(screen), "menuClicked", Q_ARG(QString, id));
             if (!waitUntil([&] {
                     auto *sheet = harness.host()->findChild<QObject *>(u"accountMenu"_s);
                     return sheet && sheet->property("opened").toBool();
                 }))
                 return false;
             // The menu takes its choice as a number, hence the cast of the enumeration. The
             // rename dialog opens only after the menu has given its result, which is why it is
             // awaited separately.
             QMetaObject::invokeMethod(
                 harness.host()->findChild<QObject *>(u"accountMenu"_s), "choose",
                 Q_ARG(int, int(quenvo::AccountsScreenState::MenuChoice::rename)));
             return waitUntil([&] {
                 auto *dialog = harness.host()->findChild<QObject *>(u"renameDialog"_s);
                 return dialog && dialog->property("opened").toBool();
             });
         }},
        {u"settings"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showSettings(harness, services);
             return stackSettled(harness);
         }},
        {u"settings-switched-on"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showSettings(harness, services);
             // Switched on through the service while the screen is already open, so the picture
             // also shows that the row follows a change made elsewhere.
             quenvo::test::runTask(services->lockService->setBiometricsEnabled(true));
             if (!stackSettled(harness)) return false;
             // With the keyboard's ring on it.
             findInWindow(harness.window(), u"biometricRow"_s)
                 ->forceActiveFocus(Qt::TabFocusReason);
             return services->lockService->biometricsEnabled();
         }},
        {u"settings-unavailable"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             // The empty account list and the device without verification are shown together, so
             // rows that depend on either can be seen in that state in one picture.
             showSettings(harness, services, /*accounts=*/false, /*verification=*/false);
             return stackSettled(harness);
         }},
        {u"settings-end"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showSettings(harness, services);
             // The page must have its final sizes before the focus moves, as the distance to
             // scroll is worked out from them.
             if (!stackSettled(harness) || !frameDrawn(harness)) return false;
             // Reached with the keyboard, which scrolls it into view.
             QQuickItem *row = findInWindow(harness.window(), u"legalRow"_s);
             row->forceActiveFocus(Qt::TabFocusReason);
             // Waits until the lower edge of the last row lies within the window, that is, until
             // the scrolling has brought the whole row into view.
             return waitUntil([&] {
                 const QPointF end = row->mapToScene(QPointF(0, row->height()));
                 return end.y() <= harness.window()->height();
             });
         }},
        {u"settings-autolock-dialog"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             QObject *settings = showSettings(harness, services);
             QMetaObject::invokeMethod(settings, "autoLockClicked");
             return popupOpened(harness, u"autoLockDialog"_s);
         }},
        {u"settings-wipe-dialog"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             return wipeDialogShown(harness, showSettings(harness, services));
         }},
        {u"settings-wipe-failed"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             QObject *settings = showSettings(harness, services);
             // Armed after the settings are shown, so the failure is kept for the first removal
             // that the wipe makes.
             services->store.failNext(MemoryKeyValueStore::Operation::remove, lockedStoreError());
             if (!wipeDialogShown(harness, settings)) return false;
             QMetaObject::invokeMethod(harness.host()->findChild<QObject *>(u"confirmDialog"_s),
                                       "closeWith", Q_ARG(QVariant, true));
             // The notice alone is not enough: the accounts must be loaded again after the failed
             // wipe and the dialog must have closed, or the picture would show a state in between.
             return waitUntil([&] {
                 return harness.host()->noticeVisible() && services->repository.loaded() &&
                        !harness.host()->findChild<QObject *>(u"confirmDialog"_s);
             });
         }},
        {u"legal"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showUnlocked(harness, services, Component::legalScreen);
             return stackSettled(harness);
         }},
        {u"legal-selected"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showUnlocked(harness, services, Component::legalScreen);
             // Chosen with the keyboard, which shows where it is.
             QQuickItem *text = findInWindow(harness.window(), u"publisherRowSubtitle"_s);
             text->forceActiveFocus(Qt::TabFocusReason);
             // Selects from position 18 up to but not including 52, which makes 34 characters. A
             // longer or shorter text in this row would move what is marked.
             QMetaObject::invokeMethod(text, "select", Q_ARG(int, 18), Q_ARG(int, 52));
             return stackSettled(harness);
         }},
        {u"privacy"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showUnlocked(harness, services, Component::privacyPolicyScreen);
             return stackSettled(harness);
         }},
        {u"privacy-copied"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             QQuickItem *screen = showUnlocked(harness, services, Component::privacyPolicyScreen);
             // Part of it selected across two sections.
             QQuickItem *text = findInWindow(harness.window(), u"policyText"_s);
             // Focus by the mouse, so no keyboard ring is drawn around the text.
             text->forceActiveFocus(Qt::MouseFocusReason);
             // These 400 characters have to span the end of one section and the start of the next,
             // so a change to the text of the policy may call for other positions.
             QMetaObject::invokeMethod(text, "select", Q_ARG(int, 700), Q_ARG(int, 1100));
             // Copying the address raises the notice while the selection stays in the text, so
             // both are seen together.
             QMetaObject::invokeMethod(screenState(screen), "copyAddress");
             return stackSettled(harness) && harness.host()->noticeVisible();
         }},
        {u"licences"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showUnlocked(harness, services, Component::licencesScreen);
             return stackSettled(harness);
         }},
        {u"licence-text"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showUnlocked(harness, services, Component::licenceTextScreen,
                          {{u"title"_s, u"OpenSSL"_s},
                           {u"licence"_s, u"Apache License 2.0"_s},
                           {u"file"_s, u"openssl.txt"_s}});
             return stackSettled(harness);
         }},
        {u"password-export"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &) {
             // The repetition is cut short and nothing is submitted, so the dialog shows two
             // different entries without an error.
             return showPasswordDialog(harness, true, u"tajne hasło 1"_s, u"tajne"_s) != nullptr;
         }},
        {u"password-import"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &) {
             // For an import the password is asked for once, so the repetition passed here is
             // empty and is not used.
             return showPasswordDialog(harness, false, u"tajne hasło 1"_s, {}) != nullptr;
         }},
        {u"password-error"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &) {
             quenvo::PasswordDialogState *state =
                 showPasswordDialog(harness, true, u"tajne hasło 1"_s, u"tajne hasło 2"_s);
             if (!state) return false;
             // The passwords are compared only on submission. They are passed in again because the
             // state takes them as arguments instead of reading the fields.
             state->submit(u"tajne hasło 1"_s, u"tajne hasło 2"_s);
             return state->error() == u"Hasła się różnią."_s;
         }},
        {u"password-busy"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &) {
             quenvo::PasswordDialogState *state =
                 showPasswordDialog(harness, true, u"tajne hasło 1"_s, u"tajne hasło 1"_s);
             if (!state) return false;
             // Equal passwords are accepted and make the dialog busy. Nobody takes the password up
             // here, so it stays busy until the window goes.
             state->submit(u"tajne hasło 1"_s, u"tajne hasło 1"_s);
             state->setProgress(u"Szyfrowanie kopii…"_s);
             // The spinner's arc starts as a dot.
             const QDeadlineTimer arcDrawn(300);
             waitUntil([&] { return arcDrawn.hasExpired(); });
             return state->busy();
         }},
        {u"password-saving"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             // The export's save dialog over its busy password dialog.
             services.start(harness, Start::unlocked);
             services->loadAccounts();
             quenvo::test::addSampleAccounts(*services);
             harness.showPad({{u"owner"_s, object(&owner)}});
             const quenvo::ScreenContext context(harness.window(), harness.host());
             // The real export flow and not a dialog by itself: it asks for the password, encrypts
             // the sample accounts and then opens the save dialog while the password dialog is
             // still busy.
             [[maybe_unused]] auto flow = quenvo::exportBackup(context, services->repository);
             if (!popupOpened(harness, u"passwordDialog"_s)) return false;
             findInWindow(harness.window(), u"passwordFieldInput"_s)
                 ->setProperty("text", u"tajne hasło 1"_s);
             findInWindow(harness.window(), u"repeatFieldInput"_s)
                 ->setProperty("text", u"tajne hasło 1"_s);
             // Submitted through the dialog and not its state, so the passwords are taken from the
             // two fields filled above.
             QMetaObject::invokeMethod(harness.host()->findChild<QObject *>(u"passwordDialog"_s),
                                       "submit");
             // This wait also covers the encryption, which has to end before the save dialog
             // opens.
             return fileDialogShown(harness);
         }},
        {u"accounts-rename-too-long"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             QQuickItem *screen = showAccounts(harness, services, false);
             if (!accountsShown(harness, services)) return false;
             const QString id = services->repository.accounts()[0].id();
             QMetaObject::invokeMethod(screenState(screen), "menuClicked", Q_ARG(QString, id));
             if (!popupOpened(harness, u"accountMenu"_s)) return false;
             QMetaObject::invokeMethod(
                 harness.host()->findChild<QObject *>(u"accountMenu"_s), "choose",
                 Q_ARG(int, int(quenvo::AccountsScreenState::MenuChoice::rename)));
             if (!popupOpened(harness, u"renameDialog"_s)) return false;
             // Thirteen characters repeated 20 times make 260. The name is refused on saving, so
             // the dialog stays open with its error.
             findInWindow(harness.window(), u"nameField"_s)
                 ->setProperty("text", u"jan.kowalski "_s.repeated(20));
             QMetaObject::invokeMethod(harness.host()->findChild<QObject *>(u"renameDialog"_s),
                                       "save");
             return findInWindow(harness.window(), u"nameError"_s) != nullptr;
         }},
        {u"transfer-select"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             showTransferSend(harness, services);
             return stackSettled(harness);
         }},
        {u"transfer-select-some"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             quenvo::TransferSendScreenState *state = showTransferSend(harness, services);
             // Indexes 1, 2 and 4 are used below, so at least five sample accounts are needed.
             const QList<quenvo::OtpAccount> accounts = services->repository.accounts();
             // All accounts start selected, so these two calls switch their rows off and the
             // picture shows both kinds.
             state->toggle(accounts[1].id());
             state->toggle(accounts[4].id());
             if (!stackSettled(harness)) return false;
             // The keyboard's focus ring on a row.
             findInWindow(harness.window(), u"row_"_s + accounts[2].id())
                 ->forceActiveFocus(Qt::TabFocusReason);
             return true;
         }},
        {u"transfer-select-none"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             quenvo::TransferSendScreenState *state = showTransferSend(harness, services);
             // Switching each one off leaves nothing selected, and the button to go on must then
             // be disabled.
             for (const quenvo::OtpAccount &account : services->repository.accounts())
                 state->toggle(account.id());
             return stackSettled(harness) && !state->canContinue();
         }},
        {u"transfer-confirm"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             return transferConfirmOpen(harness, showTransferSend(harness, services));
         }},
        {u"transfer-sealing"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             // The sealer is replaced before the confirmation is answered, as the flow calls it
             // right after that.
             quenvo::TransferSendScreenState *state = showTransferSend(harness, services);
             // Sealing that ends only after the shot, with the screen gone by then.
             state->setSealer(
                 [](const QList<quenvo::OtpAccount> &, const QString &, const quenvo::Clock &) {
                     // Made anew for each call. The copy in the timer and the one given to the
                     // coroutine stand for the same wait, so finishing one resumes the other.
                     quenvo::PendingResult gate;
                     // Tied to the application and not to the screen, so the gate opens even when
                     // the window has gone, and the suspended coroutine can come to its end.
                     QTimer::singleShot(1500, QCoreApplication::instance(),
                                        [gate]() mutable { gate.finish(std::nullopt); });
                     return sealingHeld(gate);
                 });
             if (!transferConfirmed(harness, state, [&] { return state->busy(); })) return false;
             // The spinner's arc starts as a dot.
             const QDeadlineTimer arcDrawn(300);
             // 300 ms of the 1500 that the sealing is held, so the screen is still busy when the
             // spinner has grown. The check below makes sure of it.
             waitUntil([&] { return arcDrawn.hasExpired(); });
             return state->busy();
         }},
        {u"transfer-failed"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             quenvo::TransferSendScreenState *state = showTransferSend(harness, services);
             quenvo::PendingResult gate;
             // Finished in advance, so the sealing fails without waiting and the screen goes back
             // to its selection with a notice.
             gate.finish(std::nullopt);
             state->setSealer([gate](const QList<quenvo::OtpAccount> &, const QString &,
                                     const quenvo::Clock &) { return sealingHeld(gate); });
             return transferConfirmed(harness, state,
                                      [&] { return harness.host()->noticeVisible(); });
         }},
        {u"transfer-result"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             // With a single account selected the package fits into one code, and the last
             // condition fails the scene if it no longer does.
             quenvo::TransferSendScreenState *state = showTransferSend(harness, services, true);
             return transferConfirmed(harness, state, [&] { return state->showingResult(); }) &&
                    state->frameCount() == 1;
         }},
        {u"transfer-result-frames"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             quenvo::TransferSendScreenState *state = showTransferSend(harness, services);
             // Uses the real sealer over all sample accounts, so the wait covers the time that
             // sealing takes. The package is then large enough for several codes.
             if (!transferConfirmed(harness, state, [&] { return state->showingResult(); }))
                 return false;
             // The code selected, as for copying.
             QQuickItem *code = findInWindow(harness.window(), u"codeText"_s);
             code->forceActiveFocus(Qt::TabFocusReason);
             QMetaObject::invokeMethod(code, "selectAll");
             return state->frameCount() > 1;
         }},
    };
}

// The popups and the screens on the shared page, also in a narrow and in a wide window.
const QStringList sizedScenes{u"lock"_s,
                              u"lock-forgot-dialog"_s,
                              u"lock-fingerprint-retry"_s,
                              u"setup"_s,
                              u"setup-biometric-dialog"_s,
                              u"change"_s,
                              u"add-sheet"_s,
                              u"paste-dialog"_s,
                              u"paste-dialog-too-long"_s,
                              u"accounts-menu"_s,
                              u"accounts-rename"_s,
                              u"accounts-rename-too-long"_s,
                              u"accounts-copied"_s,
                              u"manual-new"_s,
                              u"manual"_s,
                              u"manual-totp"_s,
                              u"manual-errors"_s,
                              u"manual-names-too-long"_s,
                              u"settings"_s,
                              u"settings-autolock-dialog"_s,
                              u"settings-wipe-dialog"_s,
                              u"legal"_s,
                              u"privacy"_s,
                              u"licences"_s,
                              u"password-export"_s,
                              u"password-busy"_s,
                              u"password-saving"_s,
                              u"receive"_s,
                              u"receive-code"_s,
                              u"receive-error"_s,
                              u"import"_s,
                              u"import-preview"_s,
                              u"receive-several-read"_s,
                              u"transfer-select"_s,
                              u"transfer-result-frames"_s};

// Renders each chosen scene in light and then in dark. A failed picture is reported and counted
// but does not stop the rest, and the exit code is 1 if there was any.
int screenshots(const QString &folder, const QString &only) {
    QDir().mkpath(folder);
    // Lives until the function returns, so the prepared home is there for all scenes and is then
    // removed with its files.
    const QTemporaryDir home;
    // Before the first scene, as it also changes the environment from which the file dialogs take
    // their folders.
    fillHome(home.path());
    QTextStream out(stdout);
    int failures = 0;
    for (const bool dark : {false, true}) {
        for (const Scene &scene : scenes()) {
            // A match at the start, not of the whole name: lock also takes lock-lockout and
            // lock-fingerprint. An empty value takes all scenes.
            if (!only.isEmpty() && !scene.name.startsWith(only)) continue;
            // An empty size: the harness window as it is.
            const QList<QSize> sizes =
                sizedScenes.contains(scene.name)
                    ? QList<QSize>{QSize(), QSize(400, 760), QSize(1280, 720)}
                    : QList<QSize>{QSize()};
            // A scene listed in sizedScenes gives three pictures per theme, six in all; the others
            // give one per theme.
            for (const QSize &size : sizes) {
                // The three are new for each picture and are destroyed in reverse order: first the
                // window with its screens, then the pad's owner and the services they refer to.
                SceneServices services;
                SilentOwner owner;
                ScreenHarness harness;
                // Theme and size are set before the scene runs, so the screen is laid out once in
                // its final look. A scene that resizes the window itself overrides the size.
                harness.theme()->setDark(dark);
                if (size.isValid()) harness.window()->resize(size);
                const bool ready = scene.show(harness, services, owner);
                // Let layouts, the first frames and any opening transition settle.
                waitUntil([&] { return harness.window()->isExposed(); });
                // Taken even when the scene was not ready. The result is only written to a file if
                // the checks below pass.
                const QImage image = harness.window()->grabWindow();
                // Only the width goes into the name, so two sizes of the same width would
                // overwrite each other. For the lock scene in the dark theme the files are
                // lock-dark.png, lock-400-dark.png and lock-1280-dark.png.
                const QString name =
                    size.isValid() ? u"%1-%2"_s.arg(scene.name).arg(size.width()) : scene.name;
                const QString file =
                    u"%1/%2-%3.png"_s.arg(folder, name, dark ? u"dark"_s : u"light"_s);

                // The order avoids writing a misleading picture: a scene that did not get there is
                // counted as failed without being saved.
                if (!ready || image.isNull() || !image.save(file)) {
                    out << "failed: " << file << Qt::endl;
                    ++failures;
                } else {
                    out << "wrote " << file << Qt::endl;
                }
            }
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication application(argc, argv);
    // Done once and before the first harness, since what it prepares applies to the whole
    // application.
    quenvo::ui::prepareApplication(application);
    // Set before any scene reads an image, so that decoding uses the helper made by this build.
    quenvo::test::useBuiltQrDecoder();

    QCommandLineParser parser;
    parser.addPositionalArgument(
        u"screen"_s,
        u"lock, setup, change, pad, accounts, accounts-empty, settings, add or legal"_s);
    const QCommandLineOption dark(u"dark"_s, u"Dark colours"_s);
    const QCommandLineOption shots(u"screenshots"_s, u"Render every screen into <folder>"_s,
                                   u"folder"_s);
    const QCommandLineOption only(u"only"_s, u"Render only the scenes whose names start so"_s,
                                  u"name"_s);
    parser.addOptions({dark, shots, only});
    parser.addHelpOption();
    // Ends the program by itself for the help option and for an unknown option, so the code below
    // sees only valid ones.
    parser.process(application);

    // Rendering covers both themes, so the dark option has no effect on this path. A screen name
    // given along with it is ignored too.
    if (parser.isSet(shots)) return screenshots(parser.value(shots), parser.value(only));

    // Without a name the lock screen is shown. An unknown name is not refused: it gets a locked
    // store and ends up at the lock screen as well.
    const QString screen = parser.positionalArguments().value(0, u"lock"_s);
    const Start start = screen == u"setup"_s    ? Start::firstStart
                        : screen == u"change"_s ? Start::unlocked
                                                : Start::locked;
    // Declared in this order so that the window is destroyed before the owner and the services its
    // screens refer to.
    SceneServices services;
    SilentOwner owner;
    ScreenHarness harness;
    if (parser.isSet(dark)) harness.theme()->setDark(true);
    // The pad alone needs no services, so none are started. The branches after it start their own
    // and run the event loop themselves.
    if (screen == u"pad"_s) {
        harness.showPad({{u"owner"_s, object(&owner)}});
        return QGuiApplication::exec();
    }
    if (screen == u"legal"_s) {
        showUnlocked(harness, services, Component::legalScreen);
        return QGuiApplication::exec();
    }
    // Only the exact name accounts-empty leaves the list empty; any other name that begins with
    // accounts shows the samples.
    if (screen.startsWith(u"accounts"_s)) {
        showAccounts(harness, services, screen == u"accounts-empty"_s);
        return QGuiApplication::exec();
    }
    if (screen == u"settings"_s) {
        showSettings(harness, services);
        return QGuiApplication::exec();
    }
    // Biometrics are offered only when lock is asked for by name or by default. The add screen
    // also comes through here and starts from the locked store.
    services.start(harness, start, /*biometricsOn=*/screen == u"lock"_s);
    // Each verification fails, so the lock screen stays until the PIN is typed and can be looked
    // at meanwhile.
    services->biometrics.verifies = false;
    if (screen == u"add"_s) {
        // The flows add to this repository, so it has to be loaded before the first one starts.
        services->loadAccounts();
        AddOnPress adder(harness, services->repository);
        harness.showPad({{u"owner"_s, object(&adder)}});
        return QGuiApplication::exec();
    }
    // Routes by lock state as the shell will: set-up, lock screen, or (unlocked) PIN change.
    AppLockService &lock = *services->lockService;
    // Shows the page that belongs to the current state of the lock and reads that state when it
    // runs, not when it was scheduled. While the service is still loading, the window is left as
    // it is.
    const auto route = [&] {
        switch (lock.state()) {
        case AppLockState::needsSetup:
            harness.show(Component::pinSetupScreen);
            break;
        case AppLockState::locked:
            harness.show(Component::lockScreen);
            break;
        case AppLockState::unlocked:
            harness.show(Component::changePinScreen);
            break;
        case AppLockState::loading:
            break;
        }
    };
    // Remembers which state the page on screen stands for. It is read before the first routing, so
    // a later notification can be compared with it.
    AppLockState shown = lock.state();
    route();
    QObject::connect(&lock, &AppLockService::changed, &application, [&] {
        // The service also reports changes that leave the state as it was. Showing the page again
        // for those would throw away what the user has entered.
        if (lock.state() == shown) return;
        shown = lock.state();
        // Not inside the service's notification: the screen that caused it is still running.
        QTimer::singleShot(0, &application, route);
    });
    return QGuiApplication::exec();
}
