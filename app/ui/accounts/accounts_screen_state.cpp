/*
 * Runs the accounts screen: it filters the repository's accounts into the row model, drives the
 * model's clock from a ticker, and turns clicks, keys, pastes and drops into flows. The handlers
 * are plain functions that check whether an action may start and then hand a coroutine to
 * startFlow. Each coroutine takes its screen context first and checks that it is still mounted
 * before it touches the screen after a wait. Flows refer to accounts by identifier and, before
 * building on one after a dialog or sheet, read its current version again. Rows follow the
 * repository through its changed signal.
 */
#include "accounts/accounts_screen_state.h"

#include "accounts/account_avatar.h"
#include "accounts/account_names.h"
#include "add/add_account_flows.h"
#include "core/errors.h"
#include "core/otp_auth_uri.h"
#include "core/text.h"
#include "data/account_repository.h"
#include "framework/file_helpers.h"
#include "framework/start_flow.h"
#include "security/app_lock_service.h"
#include "services/clipboard_service.h"

#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

const QString copyNotice = u"Skopiowano kod. Schowek zostanie wyczyszczony za 30\u00a0s."_s;
const QString copyFailed = u"Nie udało się skopiować kodu. Spróbuj ponownie."_s;
const QString saveFailed = u"Nie udało się zapisać zmian. Spróbuj ponownie."_s;
const QString nothingToPaste = u"W schowku nie ma obrazu z kodem QR ani linku otpauth://."_s;

// The image formats a screenshot tool offers, taken as they are: the decoder reads them.
const QStringList imageTypes{u"image/png"_s, u"image/jpeg"_s, u"image/bmp"_s, u"image/gif"_s};

// What the clipboard holds for adding an account: an image file's bytes or a link.
struct Pasted {
    QByteArray image;
    QString link;
    // Neither, with what to tell the user.
    QString refusal;
};

// Returns exactly one of an image, a link or a refusal. Encoded image bytes are preferred, then a
// bitmap, then text, so a clipboard that offers both a picture and text counts as a picture.
Pasted pastedContent() {
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data) return {{}, {}, nothingToPaste};
    for (const QString &type : imageTypes) {
        if (data->hasFormat(type)) {
            QByteArray bytes = data->data(type);
            // A format can be announced and still deliver nothing; the next one is tried then.
            if (!bytes.isEmpty()) return {std::move(bytes), {}, {}};
        }
    }
    if (data->hasImage()) {
        // The system's own bitmap (Windows): written as PNG for the decoder's process.
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // When the bitmap is null or cannot be encoded, control goes on to the text.
        if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
            return {std::move(bytes), {}, {}};
    }
    const QString text = data->text();
    // The length is checked on the raw text, before any copy of it is trimmed.
    if (OtpAuthUri::tooLong(text)) return {{}, {}, nothingToPaste};
    const QString link = text.trimmed();
    // The trimmed copy serves only to recognise the scheme; the link is passed on as it was
    // pasted.
    if (link.startsWith(u"otpauth://"_s, Qt::CaseInsensitive) ||
        link.startsWith(u"otpauth-migration://"_s, Qt::CaseInsensitive))
        return {{}, text, {}};
    return {{}, {}, nothingToPaste};
}

// The store's own reason says what to do, so it takes the place of "try again".
QString saveFailedText(const std::exception &error) {
    const std::optional<QString> reason = userMessage(error);
    return reason ? u"Nie udało się zapisać zmian. "_s + *reason : saveFailed;
}

} // namespace

QString deleteTitle(const OtpAccount &account) {
    return u"Usunąć „"_s + text::shownName(account.displayTitle()) + u"”?"_s;
}

// The time set here only fills _now until opened() replaces it with the services' clock.
AccountsScreenState::AccountsScreenState(QObject *parent)
    : ScreenState(parent)
    , _model(this)
    , _now(DateTime::now()) {}

AccountsScreenState::~AccountsScreenState() {
    // The helper stops at once rather than at its time limit; the flow ends on its own.
    if (_decoding) _decoding->cancel();
}

void AccountsScreenState::setRetryLoad(AsyncCallback *callback) {
    if (_retryLoad == callback) return;
    _retryLoad = callback;
    Q_EMIT changed();
}

void AccountsScreenState::setSearch(const QString &search) {
    if (_search == search) return;
    // _refresh emits changed, which also announces the new search text.
    _search = search;
    _refresh();
}

bool AccountsScreenState::loaded() const {
    return services().repository().loaded();
}

int AccountsScreenState::accountCount() const {
    return int(services().repository().accounts().size());
}

QList<OtpAccount> AccountsScreenState::filterAccounts(const QList<OtpAccount> &accounts,
                                                      const QString &search) {
    const QString text = search.trimmed().toLower();
    if (text.isEmpty()) return accounts;
    QList<OtpAccount> shown;
    for (const OtpAccount &account : accounts) {
        // Both sides are lower-cased, so "git" finds "GitHub" in either field.
        if (account.issuer().toLower().contains(text) || account.name().toLower().contains(text))
            shown.append(account);
    }
    return shown;
}

// Emits changed even when the rows stay the same, because loaded, accountCount and noResults are
// read again on that signal.
void AccountsScreenState::_refresh() {
    _model.setAccounts(filterAccounts(services().repository().accounts(), _search));
    Q_EMIT changed();
}

void AccountsScreenState::opened() {
    // Connected before the first refresh, so a later change in the repository reaches the rows as
    // well.
    connect(&services().repository(), &AccountRepository::changed, this,
            &AccountsScreenState::_refresh);
    _refresh();
    _now = services().now();
    _model.setNow(_now);
    _ticker = services().timers().periodic(tickInterval, [this] { _onTick(); });
}

void AccountsScreenState::_onTick() {
    const DateTime time = services().now();
    // The ticker fires every 250 ms, but the time moves on only when the second differs: 05.9 to
    // 06.1 passes, 06.1 to 06.35 does not. The elapsed time catches a jump that lands on the same
    // second field, such as 10:00:05 to 10:01:05 after a pause.
    const bool newSecond =
        time.fields().second != _now.fields().second || _now.microsecondsTo(time) >= 1'000'000;
    if (!newSecond) return;
    _now = time;
    _model.setNow(_now);
    Q_EMIT nowChanged();
}

// Returns a copy, which a flow can hold across its waits while the repository's list changes.
std::optional<OtpAccount> AccountsScreenState::_current(const QString &accountId) const {
    for (const OtpAccount &account : services().repository().accounts())
        if (account.id() == accountId) return account;
    return std::nullopt;
}

void AccountsScreenState::rowClicked(const QString &accountId) {
    // The code the row shows, at the screen's time.
    for (const OtpAccount &account : _model.accounts()) {
        if (account.id() != accountId) continue;
        // The code is computed before the flow starts, so a tick during the copy cannot change
        // which code is copied.
        startFlow(copy(account.codeAt(_now)));
        return;
    }
}

void AccountsScreenState::menuClicked(const QString &accountId) {
    if (std::optional<OtpAccount> account = _current(accountId))
        startFlow(menu(std::move(*account)));
}

void AccountsScreenState::nextClicked(const QString &accountId) {
    startFlow(next(accountId));
}

void AccountsScreenState::lockClicked() {
    services().lockService().lock();
}

void AccountsScreenState::addClicked() {
    // While an image is being decoded, adding, pasting and dropping do nothing, so _decoding
    // refers to a single helper.
    if (_decoding) return;
    startFlow(add());
}

void AccountsScreenState::cancelDecodingClicked() {
    if (_decoding) _decoding->cancel();
}

void AccountsScreenState::retryClicked() {
    if (_retrying) return;
    startFlow(retry());
}

void AccountsScreenState::settingsClicked() {
    if (_settingsOpen) return;
    startFlow(openSettings());
}

// The row keys need a ringed row; without one, Enter, F2 and Delete reach the last branch, where
// their text is no letter or digit and the key is ignored. The result done means the key was
// taken, even when the account has since gone and nothing starts.
AccountsScreenState::KeyOutcome AccountsScreenState::listKeyPressed(int key, int modifiers,
                                                                    const QString &text,
                                                                    const QString &accountId) {
    const auto held = Qt::KeyboardModifiers::fromInt(static_cast<unsigned>(modifiers));
    const bool row = !accountId.isEmpty();
    if (row && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        rowClicked(accountId);
    } else if (row && key == Qt::Key_F2) {
        renameClicked(accountId);
    } else if (row && key == Qt::Key_Delete) {
        deleteClicked(accountId);
    } else if (row && (key == Qt::Key_Menu || (key == Qt::Key_F10 && held & Qt::ShiftModifier))) {
        menuClicked(accountId);
    } else {
        // Shift is left out, so capital letters start a search, while shortcuts with Ctrl, Alt or
        // Meta do not.
        const bool plain = !(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        return plain && typedOnList(text) ? KeyOutcome::searching : KeyOutcome::ignored;
    }
    return KeyOutcome::done;
}

void AccountsScreenState::renameClicked(const QString &accountId) {
    if (std::optional<OtpAccount> account = _current(accountId))
        startFlow(rename(std::move(*account)));
}

void AccountsScreenState::deleteClicked(const QString &accountId) {
    if (std::optional<OtpAccount> account = _current(accountId))
        startFlow(deleteAccount(std::move(*account)));
}

void AccountsScreenState::searchAccepted() {
    const QList<OtpAccount> &shown = _model.accounts();
    // A search text is required: a list that holds a single account without a search does not have
    // its code copied by Enter.
    if (shown.size() == 1 && !_search.trimmed().isEmpty()) rowClicked(shown.first().id());
}

bool AccountsScreenState::typedOnList(const QString &text) {
    // One character: a letter or digit, also one written with two code units.
    const bool oneCharacter =
        text.size() == 1 || (text.size() == 2 && text.at(0).isHighSurrogate());
    if (!oneCharacter || accountCount() == 0) return false;
    // toUcs4 joins a surrogate pair into one character; testing text.at(0) would see only its
    // first half.
    const char32_t character = text.toUcs4().value(0);
    if (!QChar::isLetterOrNumber(character)) return false;
    // Set before setSearch, whose changed signal makes the view read searchShown.
    _searchOpened = true;
    setSearch(_search + text);
    Q_EMIT changed();
    return true;
}

void AccountsScreenState::openSearch() {
    if (_searchOpened || accountCount() == 0) return;
    _searchOpened = true;
    Q_EMIT changed();
}

void AccountsScreenState::closeSearch() {
    _searchOpened = false;
    setSearch(QString());
    // setSearch returns early when the search is already empty, so the hidden field has to be
    // announced here.
    Q_EMIT changed();
}

void AccountsScreenState::pasteClicked() {
    if (_decoding) return;
    // Read once, so the check and the flow use the same content even if the clipboard changes
    // meanwhile.
    Pasted pasted = pastedContent();
    if (!pasted.image.isEmpty())
        startFlow(addFromImage(std::move(pasted.image)));
    else if (!pasted.link.isEmpty())
        startFlow(addFromLink(std::move(pasted.link)));
    else
        snack(context(), pasted.refusal);
}

void AccountsScreenState::filesDropped(const QList<QUrl> &urls) {
    if (_decoding) return;
    // The first local file starts the flow and the rest are ignored. The message below appears
    // only when no address is a local file.
    for (const QUrl &url : urls) {
        if (!url.isLocalFile()) continue;
        startFlow(addFromFile(url.toLocalFile()));
        return;
    }
    snack(context(), u"Upuść plik obrazu z kodem QR."_s);
}

// The coroutines here take their arguments by value, because they go on after the caller's
// variables are gone.
QCoro::Task<> AccountsScreenState::copy(QString code) {
    const ScreenContext ctx = context();
    ClipboardService &clipboard = services().clipboard();
    bool copied = true;
    try {
        co_await clipboard.copy(std::move(code));
    } catch (const std::exception &) {
        copied = false;
    }
    // The screen may have closed during the wait; then neither notice is shown.
    if (!ctx.mounted()) co_return;
    if (copied)
        snack(ctx, copyNotice, copyNoticeDuration);
    else
        snack(ctx, copyFailed);
}

// Shows the account menu and runs the chosen flow inside this one. The sheet is drawn from the
// account as it was when the menu opened, and the action works on the version read after it
// closes.
QCoro::Task<> AccountsScreenState::menu(OtpAccount account) {
    const ScreenContext ctx = context();
    const QString source = avatarSource(account);
    QVariantMap properties{
        {u"title"_s, text::shownName(account.displayTitle())},
        {u"subtitle"_s, text::shownName(account.displaySubtitle())},
        {u"avatarLetter"_s, avatarLetter(source)},
        {u"avatarColour"_s, avatarColour(source)},
    };
    const std::optional<QVariant> answer =
        co_await showSheet(ctx, Component::accountMenuSheet, std::move(properties));
    const std::optional<MenuChoice> choice = choiceOf<MenuChoice>(answer);
    // A sheet closed without a choice ends the flow here.
    if (!choice || !ctx.mounted()) co_return;
    // Changes made while the sheet was open (a counter advanced) are not undone.
    std::optional<OtpAccount> current = _current(account.id());
    if (!current) co_return;
    switch (*choice) {
    case MenuChoice::copy: {
        // For HOTP the current counter's code; the counter is not advanced.
        QString code = current->codeAt(services().now());
        co_await copy(std::move(code));
        break;
    }
    case MenuChoice::rename:
        co_await rename(std::move(*current));
        break;
    case MenuChoice::remove:
        co_await deleteAccount(std::move(*current));
        break;
    }
}

QCoro::Task<> AccountsScreenState::rename(OtpAccount account) {
    const ScreenContext ctx = context();
    QVariantMap properties{{u"issuer"_s, account.issuer()}, {u"name"_s, account.name()}};
    const std::optional<QVariant> answer =
        co_await showDialog(ctx, Component::renameDialog, std::move(properties));
    if (!answer || !ctx.mounted()) co_return;
    const QVariantMap texts = answer->toMap();
    // The same cleaning the field's length check uses, so what is stored is the text that was
    // measured.
    const QString issuer = AccountNames::entered(texts.value(u"issuer"_s).toString());
    const QString name = AccountNames::entered(texts.value(u"name"_s).toString());
    AccountRepository &repository = services().repository();
    // The account is read again after the dialog. If its counter went from 5 to 6 while the dialog
    // was open, building on the old copy would write 5 back.
    std::optional<OtpAccount> current = _current(account.id());
    if (!current) co_return;
    OtpAccount renamed = current->copyWith(issuer, name);
    std::optional<QString> failure;
    try {
        co_await repository.update(std::move(renamed));
    } catch (const std::exception &error) {
        // The text is kept and shown after the catch block, once the screen is known to be still
        // there.
        failure = saveFailedText(error);
    }
    if (failure && ctx.mounted()) snack(ctx, *failure);
}

// Asks first and removes only on a yes. Removal goes by identifier, so changes made to the account
// while the question was open do not matter.
QCoro::Task<> AccountsScreenState::deleteAccount(OtpAccount account) {
    const ScreenContext ctx = context();
    AccountRepository &repository = services().repository();
    // The values are positional and must stay in the order of ConfirmOptions' fields; the three
    // flags would swap without an error.
    ConfirmOptions options{
        deleteTitle(account),
        u"Zanim usuniesz konto, wyłącz uwierzytelnianie dwuskładnikowe w tym serwisie albo "
        u"upewnij się, że masz kody zapasowe. Bez tego możesz stracić dostęp do konta."_s,
        u"Anuluj"_s,
        u"Usuń"_s,
        /*destructive=*/true,
        /*filled=*/false,
        /*dismissible=*/true,
    };
    const bool remove = co_await confirm(ctx, std::move(options));
    if (!remove || !ctx.mounted()) co_return;
    std::optional<QString> failure;
    try {
        co_await repository.remove(account.id());
    } catch (const std::exception &error) {
        failure = saveFailedText(error);
    }
    if (failure && ctx.mounted()) snack(ctx, *failure);
}

// Passes only the identifier on, so the repository advances its own current counter and no copy
// held by the screen is written back.
QCoro::Task<> AccountsScreenState::next(QString accountId) {
    const ScreenContext ctx = context();
    AccountRepository &repository = services().repository();
    std::optional<QString> failure;
    try {
        co_await repository.incrementCounter(std::move(accountId));
    } catch (const std::exception &error) {
        failure = saveFailedText(error);
    }
    if (failure && ctx.mounted()) snack(ctx, *failure);
}

// Lets the add flow report its decoder to the screen. A process passed in becomes the one that can
// be cancelled, and null ends the decoding state. The callback may be called after the screen is
// gone, so it holds a QPointer and does nothing then.
add_account::ImageDecoding AccountsScreenState::_imageDecoding() {
    return {
        &services().timers(),
        [self = QPointer(this)](QrDecoderProcess *running) {
            AccountsScreenState *screen = self.data();
            // An unchanged value is not announced again.
            if (!screen || screen->_decoding == running) return;
            screen->_decoding = running;
            Q_EMIT screen->changed();
        },
    };
}

QCoro::Task<> AccountsScreenState::add() {
    const ScreenContext ctx = context();
    add_account::ImageDecoding decoding = _imageDecoding();
    co_await showAddAccountOptions(ctx, services().repository(), std::move(decoding));
}

QCoro::Task<> AccountsScreenState::addFromImage(QByteArray bytes) {
    const ScreenContext ctx = context();
    add_account::ImageDecoding decoding = _imageDecoding();
    co_await addFromImageBytes(ctx, services().repository(), std::move(bytes), std::move(decoding));
}

QCoro::Task<> AccountsScreenState::addFromLink(QString text) {
    const ScreenContext ctx = context();
    // Qualified because the plain name would find this member function, not the free one.
    co_await quenvo::addFromLink(ctx, services().repository(), std::move(text));
}

QCoro::Task<> AccountsScreenState::addFromFile(QString path) {
    const ScreenContext ctx = context();
    AccountRepository &repository = services().repository();
    QByteArray bytes;
    try {
        // The size limit is given to the read itself. Only a FileError is turned into a message
        // here; other exceptions leave the flow.
        bytes = co_await readFileBytes(std::move(path), files::maxImageBytes);
    } catch (const FileError &error) {
        if (ctx.mounted()) snack(ctx, error.message());
        co_return;
    }
    if (!ctx.mounted()) co_return;
    // Built only after the mounted check, as it uses the screen's members.
    add_account::ImageDecoding decoding = _imageDecoding();
    co_await addFromImageBytes(ctx, repository, std::move(bytes), std::move(decoding));
}

QCoro::Task<> AccountsScreenState::retry() {
    const ScreenContext ctx = context();
    // The QPointer is null when no callback was set or its object has been destroyed; then there
    // is nothing to run.
    AsyncCallback *callback = _retryLoad;
    if (!callback) co_return;
    // A QCoro task runs at once up to its first suspension, so the flag is set before retryClicked
    // returns and a second click is ignored.
    _retrying = true;
    Q_EMIT changed();
    // The owner reports the outcome through the screen's loadError.
    try {
        co_await callback->run();
    } catch (const std::exception &) {
    }
    // A screen closed meanwhile leaves the flag alone, since its members may be gone.
    if (!ctx.mounted()) co_return;
    _retrying = false;
    Q_EMIT changed();
}

QCoro::Task<> AccountsScreenState::openSettings() {
    const ScreenContext ctx = context();
    // Set before the push, so a second click cannot open the settings twice. No property reads
    // this flag, so changed is not emitted.
    _settingsOpen = true;
    QVariantMap properties{
        {u"reloadAccounts"_s, QVariant::fromValue<QObject *>(_retryLoad.data())}};
    co_await push(ctx, Component::settingsScreen, std::move(properties));
    if (ctx.mounted()) _settingsOpen = false;
}

} // namespace quenvo
