#pragma once

#include "core/date_time.h"
#include "core/otp_account.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace quenvo {

// The rows of the accounts screen, one per shown account, keyed by the account identifier.
// Codes are computed when a row is read, for the model's time; a new time tells the views
// that the time-dependent roles changed, and only the delegates that exist read them again.
class AccountListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The accounts screen owns its rows")

public:
    enum Role {
        AccountIdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        HotpRole,
        AvatarLetterRole,
        AvatarColourRole,
        PeriodRole,
        CodeRole,
        ShownCodeRole,
        RemainingRole,
        ProgressRole,
        ExpiringRole,
        AccessibleLabelRole,
    };
    Q_ENUM(Role)

    // A TOTP code counts as expiring with this many seconds left, or fewer.
    static constexpr qint64 expiringSeconds = 5;

    explicit AccountListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Moves rows to `accounts` (both lists in the repository's order): rows whose account
    // stayed keep their delegate, gone ones are removed, new ones inserted.
    void setAccounts(const QList<OtpAccount> &accounts);
    void setNow(const DateTime &now);

    const QList<OtpAccount> &accounts() const { return _accounts; }
    DateTime now() const { return _now; }

    // The screen-reader label of a row with `code`.
    static QString accessibleLabel(const OtpAccount &account, const QString &code);

private:
    // The code of row `row` at the model's time, computed once per row and time step.
    const QString &_code(int row) const;

    QList<OtpAccount> _accounts;
    DateTime _now;
    struct CachedCode {
        // The TOTP time step the code is for; 0 for HOTP, whose code follows the counter.
        qint64 step = 0;
        qint64 counter = -1;
        QString code;
    };
    mutable QList<CachedCode> _codes;
};

} // namespace quenvo
