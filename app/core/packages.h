#pragma once

#include "date_time.h"
#include "errors.h"
#include "json.h"
#include "otp_account.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringView>

namespace quenvo {

// A transfer package opened after its "expires" time.
class TransferExpired : public Error {
public:
    TransferExpired();
};

namespace packages {

// Passed to the sealed box as its purpose; never part of the package content.
inline constexpr QStringView backupFormat = u"quenvo-auth/backup/v1";
inline constexpr QStringView transferFormat = u"quenvo-auth/transfer/v1";

inline constexpr qsizetype minBackupPasswordLength = 10;
inline constexpr qint64 transferLifetimeSeconds = 600;

} // namespace packages

// A backup of `accounts`, in their order and with their identifiers. Throws ArgumentError
// "Hasło musi mieć co najmniej 10 znaków" for a shorter password (UTF-16 code units).
QCoro::Task<QString> sealBackup(QList<OtpAccount> accounts, QString password,
                                Clock clock = systemClock());

// The accounts of a backup; the failures of openWithPassword pass through unchanged.
QCoro::Task<QList<OtpAccount>> openBackup(QString text, QString password);

// A transfer package valid for ten minutes, sealed under the normalised `code`.
QCoro::Task<QString> sealTransfer(QList<OtpAccount> accounts, QString code,
                                  Clock clock = systemClock());

// The accounts of a transfer package opened with `code` as typed. Throws TransferExpired
// after "expires" (the instant itself still counts), checked only once the box has opened,
// so a wrong code always gives DecryptionFailed.
QCoro::Task<QList<OtpAccount>> openTransfer(QString text, QString code,
                                            Clock clock = systemClock());

// "XXXXX-XXXXX" over A-Z without I, L, O and the digits 2-9, each character equally likely.
QString generateTransferCode();

// Upper-cased (full Unicode mapping), with everything outside A-Z and 0-9 removed.
QString normalizeTransferCode(const QString &text);

// The "accounts" of a decoded package, in order, identifiers kept. Throws TypeError for a
// structure that is not a package, and OtpAccount::fromJson's errors unchanged.
QList<OtpAccount> _accounts(const Json &package);

} // namespace quenvo
