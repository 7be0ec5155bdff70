/*
 * Row clicks start coroutine flows and return at once, while the getters read the lock service and
 * the account repository afresh, so a change in either only has to be passed on as changed(). A
 * flow takes the screen's context before its first wait and checks mounted() afterwards before it
 * touches a member, because the screen may have gone meanwhile. The flags for verifying, wiping
 * and an open page are set before the long wait they cover, so a second click during it finds them
 * set.
 */
#include "settings/settings_screen_state.h"

#include "core/errors.h"
#include "data/account_repository.h"
#include "framework/start_flow.h"
#include "security/app_lock_service.h"
#include "settings/backup_flows.h"

#include <QVariantList>
#include <QVariantMap>

#include <exception>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

const QString settingSaveFailed = u"Nie udało się zapisać ustawienia."_s;

// The store's own reason says what to do, so it takes the place of "try again".
QString wipeFailedText(const std::exception &error) {
    // An error without a user message gives "Nie udało się usunąć danych. Spróbuj ponownie."
    const std::optional<QString> reason = userMessage(error);
    return u"Nie udało się usunąć danych. "_s + reason.value_or(u"Spróbuj ponownie."_s);
}

// Takes the repository and a guarded pointer instead of the screen, so it can still run after the
// screen has been destroyed.
QCoro::Task<> readAccountsAgain(AccountRepository &repository, QPointer<AsyncCallback> callback) {
    // The callback's owner reports its own failure.
    try {
        // The pointer turns null when the callback is destroyed; the repository then loads
        // directly, just as when no callback was set.
        if (AsyncCallback *owner = callback.data())
            co_await owner->run();
        else
            co_await repository.load();
    } catch (const std::exception &) {
    }
}

} // namespace

// The general label stands until loadBio() brings the device's own.
SettingsScreenState::SettingsScreenState(QObject *parent)
    : ScreenState(parent)
    , _biometricLabel(u"Biometria"_s) {}

SettingsScreenState::~SettingsScreenState() = default;

void SettingsScreenState::setReloadAccounts(AsyncCallback *callback) {
    if (_reloadAccounts == callback) return;
    _reloadAccounts = callback;
    Q_EMIT changed();
}

AppLockService &SettingsScreenState::_lock() const {
    return services().lockService();
}

bool SettingsScreenState::_hasAccounts() const {
    return !services().repository().accounts().isEmpty();
}

QString SettingsScreenState::biometricTitle() const {
    return u"Odblokowanie: "_s + _biometricLabel;
}

// Until the answer is in, the device is not said to lack verification.
QString SettingsScreenState::biometricSubtitle() const {
    return _biometricsLoaded && !_biometricsAvailable ? u"Niedostępne na tym urządzeniu"_s
                                                      : QString();
}

// Before the answer the row is disabled without an explanation; after a negative one it is
// disabled and biometricSubtitle() says why.
bool SettingsScreenState::biometricRowEnabled() const {
    return _biometricsLoaded && _biometricsAvailable;
}

bool SettingsScreenState::biometricsEnabled() const {
    return _lock().biometricsEnabled();
}

QString SettingsScreenState::autoLockText() const {
    return autoLockLabel(_lock().autoLockSeconds());
}

bool SettingsScreenState::sendEnabled() const {
    return _hasAccounts();
}

bool SettingsScreenState::exportEnabled() const {
    return _hasAccounts();
}

// Only the three offered delays have words; another stored value shows in seconds, so 120 gives
// "120 s".
QString SettingsScreenState::autoLockLabel(qint64 seconds) {
    switch (seconds) {
    case 0:
        return u"Od razu"_s;
    case 60:
        return u"Po 1 minucie"_s;
    case 300:
        return u"Po 5 minutach"_s;
    default:
        return QString::number(seconds) + u" s"_s;
    }
}

// A count of 3 gives "Usuniesz 3 kont(a), PIN i ustawienia. Tego nie da się cofnąć." A count of 0
// is still stated as a number; only a missing one gives "wszystkie konta".
QString SettingsScreenState::wipeText(std::optional<qsizetype> accountCount) {
    const QString what = accountCount
                             ? u"Usuniesz "_s + QString::number(*accountCount) + u" kont(a)"_s
                             : u"Usuniesz wszystkie konta"_s;
    return what + u", PIN i ustawienia. Tego nie da się cofnąć."_s;
}

// Both connections have this screen as receiver, so Qt drops them when it is destroyed.
void SettingsScreenState::opened() {
    connect(&_lock(), &AppLockService::changed, this, &SettingsScreenState::changed);
    connect(&services().repository(), &AccountRepository::changed, this,
            &SettingsScreenState::changed);
    startFlow(loadBio());
}

void SettingsScreenState::biometricToggled(bool enabled) {
    if (_verifying || !biometricRowEnabled()) return;
    startFlow(toggleBio(enabled));
}

void SettingsScreenState::autoLockClicked() {
    startFlow(pickAutoLock());
}

void SettingsScreenState::changePinClicked() {
    startFlow(openPage(Component::changePinScreen));
}

void SettingsScreenState::sendClicked() {
    if (sendEnabled()) startFlow(openPage(Component::transferSendScreen));
}

void SettingsScreenState::receiveClicked() {
    startFlow(openPage(Component::transferReceiveScreen));
}

void SettingsScreenState::importOtherAppClicked() {
    startFlow(openPage(Component::importScreen));
}

void SettingsScreenState::exportClicked() {
    if (exportEnabled()) startFlow(exportBackup(context(), services().repository()));
}

void SettingsScreenState::importClicked() {
    startFlow(importBackup(context(), services().repository()));
}

// The flag is set only after the confirmation, so wipe() tests it again once its dialog has been
// answered.
void SettingsScreenState::wipeClicked() {
    if (_wiping) return;
    startFlow(wipe());
}

void SettingsScreenState::legalClicked() {
    startFlow(openPage(Component::legalScreen));
}

void SettingsScreenState::back() {
    finish();
}

// Both answers are stored together after the second wait, so the view never sees availability
// beside the old label.
QCoro::Task<> SettingsScreenState::loadBio() {
    const ScreenContext ctx = context();
    BiometricAuth &biometrics = _lock().biometricAuth();
    const bool available = co_await biometrics.isAvailable();
    if (!ctx.mounted()) co_return;
    QString label = co_await biometrics.label();
    if (!ctx.mounted()) co_return;
    _biometricsAvailable = available;
    _biometricLabel = std::move(label);
    _biometricsLoaded = true;
    Q_EMIT changed();
}

QCoro::Task<> SettingsScreenState::toggleBio(bool enabled) {
    // The system's prompt may still be open: a second one would ask again.
    if (_verifying) co_return;
    const ScreenContext ctx = context();
    AppLockService &lock = _lock();
    const QString label = _biometricLabel;
    // Set before the wait, as the guards here and in biometricToggled() rely on it while the
    // prompt is open.
    _verifying = true;
    Q_EMIT changed();
    bool switched = false;
    std::optional<QString> failure;
    try {
        switched = co_await lock.setBiometricsEnabled(enabled);
    } catch (const std::exception &error) {
        failure = withReason(settingSaveFailed, error);
    }
    if (!ctx.mounted()) co_return;
    _verifying = false;
    // Makes the view read the switch from the lock service again, which holds the real state
    // whatever was clicked.
    Q_EMIT changed();
    // An exception gives the save error with its reason, a plain false the text with the label,
    // and success no message.
    if (failure)
        snack(ctx, *failure);
    else if (!switched)
        snack(ctx, u"Nie udało się włączyć: "_s + label);
}

QCoro::Task<> SettingsScreenState::pickAutoLock() {
    const ScreenContext ctx = context();
    AppLockService &lock = _lock();
    // An entry for 60 is {"seconds": 60, "label": "Po 1 minucie"}; the dialog answers with the
    // seconds.
    QVariantList choices;
    for (const qint64 seconds : autoLockChoices)
        choices.append(QVariantMap{{u"seconds"_s, seconds}, {u"label"_s, autoLockLabel(seconds)}});
    QVariantMap properties{{u"choices"_s, choices}, {u"current"_s, lock.autoLockSeconds()}};
    const std::optional<QVariant> answer =
        co_await showDialog(ctx, Component::autoLockDialog, std::move(properties));
    if (!answer || !ctx.mounted()) co_return;
    // toLongLong() returns 0 for text that is no number, and 0 is a real choice ("Od razu"), so
    // the flag has to tell them apart.
    bool isNumber = false;
    const qint64 seconds = answer->toLongLong(&isNumber);
    if (!isNumber || !autoLockChoices.contains(seconds)) co_return;
    std::optional<QString> failure;
    try {
        co_await lock.setAutoLockSeconds(seconds);
    } catch (const std::exception &error) {
        failure = withReason(settingSaveFailed, error);
    }
    // The delay is saved even if the screen has gone; only the message needs it.
    if (failure && ctx.mounted()) snack(ctx, *failure);
}

QCoro::Task<> SettingsScreenState::wipe() {
    const ScreenContext ctx = context();
    AccountRepository &repository = services().repository();
    AppLockService &lock = _lock();
    const std::optional<qsizetype> count =
        repository.loaded() ? std::optional(repository.accounts().size()) : std::nullopt;
    ConfirmOptions options{
        u"Usunąć wszystkie dane?"_s,
        wipeText(count),
        u"Anuluj"_s,
        u"Usuń wszystko"_s,
        /*destructive=*/true,
        /*filled=*/false,
        /*dismissible=*/true,
    };
    const bool erase = co_await confirm(ctx, std::move(options));
    // Two confirmations can be open at once because _wiping is still false then; the second "yes"
    // stops here.
    if (!erase || !ctx.mounted() || _wiping) co_return;
    // Copied while the screen is known to exist, since the member cannot be read after the reset
    // if the screen has gone.
    const QPointer<AsyncCallback> reload = _reloadAccounts;
    // Only a failed reset clears this again; after a successful one it stays set.
    _wiping = true;
    Q_EMIT changed();
    // The list is dropped before the reset, which is why a failure has to load it again.
    repository.unload();
    // C++ does not allow co_await in a catch block, so the failure is carried out as text and the
    // reload waits below.
    std::optional<QString> failure;
    try {
        co_await lock.resetEverything();
    } catch (const std::exception &error) {
        failure = wipeFailedText(error);
    }
    // Done: the shell shows the PIN set-up in place of this screen.
    if (!failure) co_return;
    if (ctx.mounted()) {
        _wiping = false;
        Q_EMIT changed();
        snack(ctx, *failure);
    }
    // What is still stored shows again, also when this screen has gone meanwhile.
    co_await readAccountsAgain(repository, reload);
}

// One flag serves all rows that open a page, so a double click, or a click on another row, opens
// nothing until push() has finished.
QCoro::Task<> SettingsScreenState::openPage(Component page) {
    if (_pageOpen) co_return;
    const ScreenContext ctx = context();
    _pageOpen = true;
    QVariantMap properties;
    co_await push(ctx, page, std::move(properties));
    if (ctx.mounted()) _pageOpen = false;
}

} // namespace quenvo
