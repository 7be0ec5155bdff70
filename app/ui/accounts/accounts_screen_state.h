#pragma once

#include "accounts/account_list_model.h"
#include "add/add_account_flows.h"
#include "core/date_time.h"
#include "core/otp_account.h"
#include "core/timer_source.h"
#include "framework/async_callback.h"
#include "framework/screen_state.h"
#include "services/qr_decoder_process.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace quenvo {

// The accounts screen: the rows and their codes, the search, copying, the account menu with
// renaming and deleting, and the top bar's lock. Its time moves on once per wall-clock second,
// within a quarter of a second after the second begins.
class AccountsScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quenvo::AsyncCallback *retryLoad READ retryLoad WRITE setRetryLoad NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(quenvo::AccountListModel *model READ model CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(int accountCount READ accountCount NOTIFY changed)
    Q_PROPERTY(bool searchShown READ searchShown NOTIFY changed)
    Q_PROPERTY(bool noResults READ noResults NOTIFY changed)
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
    // An image picked to add an account from is searched for a QR code; no second flow
    // starts, and cancelDecodingClicked() stops it.
    Q_PROPERTY(bool decoding READ decoding NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds tickInterval{250};
    // The search field appears from this many accounts on.
    static constexpr int searchFrom = 4;

    // What a key pressed on the list did (AccountsScreenState.KeyOutcome in QML).
    enum class KeyOutcome { ignored, done, searching };
    Q_ENUM(KeyOutcome)

    // The account menu's entries, as its rows answer them.
    enum class MenuChoice { copy, rename, remove };
    Q_ENUM(MenuChoice)

    explicit AccountsScreenState(QObject *parent = nullptr);
    ~AccountsScreenState() override;

    AsyncCallback *retryLoad() const { return _retryLoad; }
    void setRetryLoad(AsyncCallback *callback);

    QString search() const { return _search; }
    void setSearch(const QString &search);
    AccountListModel *model() { return &_model; }
    bool loaded() const;
    int accountCount() const;
    bool searchShown() const { return accountCount() >= searchFrom || _searchOpened; }
    bool noResults() const { return accountCount() > 0 && _model.rowCount() == 0; }
    bool retrying() const { return _retrying; }
    bool decoding() const { return !_decoding.isNull(); }
    DateTime now() const { return _now; }
    bool isTickerRunning() const { return _ticker.isActive(); }

    // The accounts whose issuer or name contains the trimmed search text, ignoring case, in
    // the order given; all of them for an empty text.
    static QList<OtpAccount> filterAccounts(const QList<OtpAccount> &accounts,
                                            const QString &search);

    // What the view's buttons and rows do; the flows run without the view waiting.
    Q_INVOKABLE void rowClicked(const QString &accountId);
    Q_INVOKABLE void menuClicked(const QString &accountId);
    Q_INVOKABLE void nextClicked(const QString &accountId);
    Q_INVOKABLE void lockClicked();
    Q_INVOKABLE void addClicked();
    Q_INVOKABLE void cancelDecodingClicked();
    Q_INVOKABLE void retryClicked();
    Q_INVOKABLE void settingsClicked();
    // The keyboard's ways to the same: F2, Delete and Enter on a row; Enter in the search field
    // copies the only account found.
    // A key on the list, `accountId` being the ringed row's (empty while none is): Enter
    // copies, F2 renames, Delete asks to delete, the Menu key or Shift+F10 opens the menu, and
    // a letter or digit starts the search (typedOnList).
    Q_INVOKABLE quenvo::AccountsScreenState::KeyOutcome
    listKeyPressed(int key, int modifiers, const QString &text, const QString &accountId);
    Q_INVOKABLE void renameClicked(const QString &accountId);
    Q_INVOKABLE void deleteClicked(const QString &accountId);
    Q_INVOKABLE void searchAccepted();
    // A key typed on the list: a letter or digit starts the search with it (added to what is
    // searched for already) and shows the field whatever the number of accounts; false for
    // any other text.
    Q_INVOKABLE bool typedOnList(const QString &text);
    // Ctrl+F shows the field; Escape empties it and hides it again where it would not show.
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void closeSearch();
    // Ctrl+V: a picture on the clipboard is searched for a QR code as a picked one is, an
    // otpauth link opens the paste dialog holding it.
    Q_INVOKABLE void pasteClicked();
    // Files dropped on the window: the first local one, as a picked picture.
    Q_INVOKABLE void filesDropped(const QList<QUrl> &urls);

    QCoro::Task<> copy(QString code);
    QCoro::Task<> menu(OtpAccount account);
    QCoro::Task<> rename(OtpAccount account);
    QCoro::Task<> deleteAccount(OtpAccount account);
    QCoro::Task<> next(QString accountId);
    QCoro::Task<> add();
    QCoro::Task<> addFromImage(QByteArray bytes);
    QCoro::Task<> addFromLink(QString text);
    QCoro::Task<> addFromFile(QString path);
    QCoro::Task<> retry();
    // Opens the settings, which read the list again through retryLoad after a failed wipe.
    QCoro::Task<> openSettings();

Q_SIGNALS:
    void nowChanged();

protected:
    // The list and its ticker, from the current time.
    void opened() override;

private:
    void _refresh();
    void _onTick();
    // The repository's current version of the account, if it is still there.
    std::optional<OtpAccount> _current(const QString &accountId) const;
    add_account::ImageDecoding _imageDecoding();

    QPointer<AsyncCallback> _retryLoad;

    QString _search;
    // Opened from the keyboard: the field shows with fewer accounts too.
    bool _searchOpened = false;
    AccountListModel _model;
    DateTime _now;
    Timer _ticker;
    bool _retrying = false;
    // The add flow's decode while it runs; stopped with the screen.
    QPointer<QrDecoderProcess> _decoding;
    bool _settingsOpen = false;
};

// The confirmation title of deleting `account`: "Usunąć „GitHub”?".
QString deleteTitle(const OtpAccount &account);

} // namespace quenvo
