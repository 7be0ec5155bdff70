// Shows the screens over an in-memory store, for looking at them one at a time:
//   quenvo_screen_preview [lock|setup|change|pad|accounts|accounts-empty|add] [--dark]
// ("add" runs the add-account flows over an empty account list; each button press starts one),
// or renders every screen in light and dark into PNG files:
//   quenvo_screen_preview --screenshots <folder>
// The PIN of the locked and unlocked stores is 135790.
#include "accounts/accounts_screen_state.h"
#include "add/add_account_flows.h"
#include "add/manual_entry_screen_state.h"
#include "framework/ui_setup.h"
#include "screen_harness.h"
#include "widgets/pin_pad_state.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using quenvo::AppLockService;
using quenvo::AppLockState;
using quenvo::Component;
using quenvo::test::FakeServices;
using quenvo::test::ScreenHarness;
using Start = FakeServices::Start;

namespace {

class SilentOwner : public quenvo::PinPadOwner {
public:
    QCoro::Task<> onPinCompleted(QString) override { co_return; }
};

// What the screens of a scene work with: the services over fakes, on the event loop's time as
// the application runs, made when the scene asks for them. Declared before the harness, so
// that they outlive the screens over them.
class SceneServices {
public:
    FakeServices &start(ScreenHarness &harness, Start start, bool biometricsOn = false) {
        _services =
            std::make_unique<FakeServices>(start, biometricsOn, &_timers, quenvo::systemClock());
        harness.provide(*_services->services);
        return *_services;
    }
    FakeServices &operator*() { return *_services; }
    FakeServices *operator->() { return _services.get(); }

private:
    quenvo::QtTimerSource _timers;
    std::unique_ptr<FakeServices> _services;
};

QVariant object(QObject *value) {
    return QVariant::fromValue(value);
}

// Runs the event loop until `done` holds; false when it did not within ten seconds.
bool waitUntil(const std::function<bool()> &done) {
    const QDeadlineTimer deadline(10'000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QQuickItem *find(QQuickItem *root, const QString &name) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = find(child, name)) return found;
    return nullptr;
}

QQuickItem *findInWindow(QQuickWindow *window, const QString &name) {
    QQuickItem *root = window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    return find(root, name);
}

void typeOnPad(QQuickWindow *window, const QString &digits) {
    QQuickItem *pad = findInWindow(window, u"pinPad"_s);
    auto *state = pad ? qvariant_cast<quenvo::PinPadState *>(pad->property("padState")) : nullptr;
    if (!state) qFatal("no PIN pad shown");
    for (const QChar digit : digits)
        state->press(QString(digit));
}

QString padMessage(QQuickWindow *window) {
    QQuickItem *message = findInWindow(window, u"statusMessage"_s);
    return message ? message->property("text").toString() : QString();
}

// The accounts screen over the sample accounts, or over none.
QQuickItem *showAccounts(ScreenHarness &harness, SceneServices &services, bool empty) {
    FakeServices &unlocked = services.start(harness, Start::unlocked);
    unlocked.loadAccounts();
    if (!empty) quenvo::test::addSampleAccounts(unlocked);
    return harness.show(Component::accountsScreen);
}

bool accountsShown(ScreenHarness &harness, SceneServices &services) {
    return waitUntil([&] {
        const QList<quenvo::OtpAccount> accounts = services->repository.accounts();
        return accounts.size() > 3 &&
               findInWindow(harness.window(), u"tile_"_s + accounts.at(3).id()) != nullptr;
    });
}

QObject *screenState(QQuickItem *screen) {
    return screen->property("screenState").value<QObject *>();
}

bool popupOpened(ScreenHarness &harness, const QString &name) {
    return waitUntil([&] {
        auto *popup = harness.host()->findChild<QObject *>(name);
        return popup && popup->property("opened").toBool();
    });
}

// The manual entry form filled in, with the advanced section open on HOTP.
quenvo::ManualEntryScreenState *showManualEntry(ScreenHarness &harness, SilentOwner &owner,
                                                const QString &key, const QString &counter) {
    harness.showPad({{u"owner"_s, object(&owner)}});
    QQuickItem *screen = harness.pushOnTop(Component::manualEntryScreen);
    auto *entry = qvariant_cast<quenvo::ManualEntryScreenState *>(screen->property("screenState"));
    // Typed into the fields, as a user would.
    findInWindow(harness.window(), u"serviceFieldInput"_s)->setProperty("text", u"Microsoft"_s);
    findInWindow(harness.window(), u"keyFieldInput"_s)->setProperty("text", key);
    entry->setCounter(counter);
    entry->setAdvancedOpen(true);
    entry->setHotp(true);
    return entry;
}

// Opens the add-account options whenever the pad is completed, which any six digits do.
class AddOnPress : public quenvo::PinPadOwner {
public:
    AddOnPress(ScreenHarness &harness, quenvo::AccountRepository &repository)
        : _harness(harness)
        , _repository(repository) {}
    QCoro::Task<> onPinCompleted(QString) override {
        const quenvo::ScreenContext context(_harness.window(), _harness.host());
        co_await quenvo::showAddAccountOptions(context, _repository);
        QTextStream(stdout) << "accounts: " << _repository.accounts().size() << Qt::endl;
    }

private:
    ScreenHarness &_harness;
    quenvo::AccountRepository &_repository;
};

// What one screenshot shows; returns false when the screen did not get there.
struct Scene {
    QString name;
    std::function<bool(ScreenHarness &, SceneServices &, SilentOwner &)> show;
};

QList<Scene> scenes() {
    return {
        {u"pad"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             harness.showPad({{u"owner"_s, object(&owner)}});
             typeOnPad(harness.window(), u"135"_s);
             return true;
         }},
        {u"lock"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             services.start(harness, Start::locked, true);
             services->biometrics.verifies = false;
             harness.show(Component::lockScreen);
             typeOnPad(harness.window(), u"000000"_s);
             return waitUntil([&] { return !padMessage(harness.window()).isEmpty(); });
         }},
        {u"lock-lockout"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             services.start(harness, Start::locked, true);
             services->biometrics.verifies = false;
             for (int i = 0; i < 5; ++i)
                 quenvo::test::runTask(services->lockService->unlockWithPin(u"000000"_s));
             harness.show(Component::lockScreen);
             return true;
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
        {u"setup"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             services.start(harness, Start::firstStart);
             harness.show(Component::pinSetupScreen);
             typeOnPad(harness.window(), u"111111"_s);
             typeOnPad(harness.window(), u"24"_s);
             return true;
         }},
        {u"setup-biometric-dialog"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             services.start(harness, Start::firstStart);
             harness.show(Component::pinSetupScreen);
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
             typeOnPad(harness.window(), u"246811"_s);
             return !padMessage(harness.window()).isEmpty();
         }},
        {u"add-sheet"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             harness.showPad({{u"owner"_s, object(&owner)}});
             const quenvo::ScreenContext context(harness.window(), harness.host());
             [[maybe_unused]] auto flow =
                 quenvo::showSheet(context, Component::addAccountSheet, {});
             return popupOpened(harness, u"addAccountSheet"_s);
         }},
        {u"paste-dialog"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             harness.showPad({{u"owner"_s, object(&owner)}});
             const quenvo::ScreenContext context(harness.window(), harness.host());
             [[maybe_unused]] auto flow =
                 quenvo::showDialog(context, Component::pasteLinkDialog, {});
             return popupOpened(harness, u"pasteLinkDialog"_s);
         }},
        {u"save-dialog"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             harness.showPad({{u"owner"_s, object(&owner)}});
             [[maybe_unused]] auto choosing = harness.host()->saveFile(u"konta.quenvoauth"_s);
             return waitUntil([&] {
                 auto *dialog = harness.host()->findChild<QObject *>(u"fileDialog"_s);
                 return dialog && dialog->property("visible").toBool();
             });
         }},
        {u"manual"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             showManualEntry(harness, owner, u"JBSW Y3DP EHPK 3PXP"_s, u"5"_s);
             auto *stack = qvariant_cast<QObject *>(harness.window()->property("stack"));
             return waitUntil([&] { return !stack->property("busy").toBool(); });
         }},
        {u"manual-errors"_s,
         [](ScreenHarness &harness, auto &, SilentOwner &owner) {
             quenvo::ManualEntryScreenState *entry =
                 showManualEntry(harness, owner, u"ABC1"_s, u"-1"_s);
             entry->setKeyVisible(true);
             entry->save();
             auto *stack = qvariant_cast<QObject *>(harness.window()->property("stack"));
             return waitUntil([&] { return !stack->property("busy").toBool(); }) &&
                    !entry->counterError().isEmpty();
         }},
        {u"change-done"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &owner) {
             services.start(harness, Start::unlocked);
             harness.showPad({{u"owner"_s, object(&owner)}});
             harness.pushOnTop(Component::changePinScreen);
             typeOnPad(harness.window(), quenvo::test::rightPin);
             typeOnPad(harness.window(), u"246810"_s);
             typeOnPad(harness.window(), u"246810"_s);
             // Until the pop animation has ended, too.
             return waitUntil([&] {
                 auto *stack = qvariant_cast<QObject *>(harness.window()->property("stack"));
                 return harness.host()->noticeVisible() && !stack->property("busy").toBool();
             });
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
             QMetaObject::invokeMethod(screenState(screen), "rowClicked",
                                       Q_ARG(QString, services->repository.accounts()[0].id()));
             return waitUntil([&] { return harness.host()->noticeVisible(); });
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
        {u"accounts-menu"_s,
         [](ScreenHarness &harness, auto &services, SilentOwner &) {
             QQuickItem *screen = showAccounts(harness, services, false);
             if (!accountsShown(harness, services)) return false;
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
             const QString id = services->repository.accounts()[0].id();
             QMetaObject::invokeMethod(screenState(screen), "menuClicked", Q_ARG(QString, id));
             if (!waitUntil([&] {
                     auto *sheet = harness.host()->findChild<QObject *>(u"accountMenu"_s);
                     return sheet && sheet->property("opened").toBool();
                 }))
                 return false;
             QMetaObject::invokeMethod(
                 harness.host()->findChild<QObject *>(u"accountMenu"_s), "choose",
                 Q_ARG(QVariant, int(quenvo::AccountsScreenState::MenuChoice::rename)));
             return waitUntil([&] {
                 auto *dialog = harness.host()->findChild<QObject *>(u"renameDialog"_s);
                 return dialog && dialog->property("opened").toBool();
             });
         }},
    };
}

int screenshots(const QString &folder) {
    QDir().mkpath(folder);
    QTextStream out(stdout);
    int failures = 0;
    for (const bool dark : {false, true}) {
        for (const Scene &scene : scenes()) {
            SceneServices services;
            SilentOwner owner;
            ScreenHarness harness;
            harness.theme()->setDark(dark);
            const bool ready = scene.show(harness, services, owner);
            // Let layouts, the first frames and any opening transition settle.
            waitUntil([&] { return harness.window()->isExposed(); });
            const QImage image = harness.window()->grabWindow();
            const QString file =
                u"%1/%2-%3.png"_s.arg(folder, scene.name, dark ? u"dark"_s : u"light"_s);

            if (!ready || image.isNull() || !image.save(file)) {
                out << "failed: " << file << Qt::endl;
                ++failures;
            } else {
                out << "wrote " << file << Qt::endl;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication application(argc, argv);
    quenvo::ui::prepareApplication(application);

    QCommandLineParser parser;
    parser.addPositionalArgument(u"screen"_s,
                                 u"lock, setup, change, pad, accounts, accounts-empty or add"_s);
    const QCommandLineOption dark(u"dark"_s, u"Dark colours"_s);
    const QCommandLineOption shots(u"screenshots"_s, u"Render every screen into <folder>"_s,
                                   u"folder"_s);
    parser.addOptions({dark, shots});
    parser.addHelpOption();
    parser.process(application);

    if (parser.isSet(shots)) return screenshots(parser.value(shots));

    const QString screen = parser.positionalArguments().value(0, u"lock"_s);
    const Start start = screen == u"setup"_s    ? Start::firstStart
                        : screen == u"change"_s ? Start::unlocked
                                                : Start::locked;
    SceneServices services;
    SilentOwner owner;
    ScreenHarness harness;
    if (parser.isSet(dark)) harness.theme()->setDark(true);
    if (screen == u"pad"_s) {
        harness.showPad({{u"owner"_s, object(&owner)}});
        return QGuiApplication::exec();
    }
    if (screen.startsWith(u"accounts"_s)) {
        showAccounts(harness, services, screen == u"accounts-empty"_s);
        return QGuiApplication::exec();
    }
    services.start(harness, start, /*biometricsOn=*/screen == u"lock"_s);
    services->biometrics.verifies = false;
    if (screen == u"add"_s) {
        services->loadAccounts();
        AddOnPress adder(harness, services->repository);
        harness.showPad({{u"owner"_s, object(&adder)}});
        return QGuiApplication::exec();
    }
    // Routes by lock state as the shell will: set-up, lock screen, or (unlocked) PIN change.
    AppLockService &lock = *services->lockService;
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
    AppLockState shown = lock.state();
    route();
    QObject::connect(&lock, &AppLockService::changed, &application, [&] {
        if (lock.state() == shown) return;
        shown = lock.state();
        // Not inside the service's notification: the screen that caused it is still running.
        QTimer::singleShot(0, &application, route);
    });
    return QGuiApplication::exec();
}
