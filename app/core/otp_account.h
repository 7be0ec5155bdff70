#pragma once

#include "date_time.h"
#include "json.h"
#include "otp_types.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>

class QDebug;

namespace quenvo {

// One member of an account's JSON object as a reader found it, before any check. Null reads
// as absent; an integer beyond 64 signed bits, a fraction or an exponent as `other`.
struct AccountJsonValue {
    enum class Kind { absent, string, integer, other };
    Kind kind = Kind::absent;
    std::string_view text; // a string's UTF-8, escapes resolved
    qint64 integer = 0;
};

// The members fromJson reads. A reader that walks the text itself fills them without
// building a tree; both go through the same checks.
struct AccountJsonFields {
    AccountJsonValue id;
    AccountJsonValue issuer;
    AccountJsonValue name;
    AccountJsonValue secret;
    AccountJsonValue type;
    AccountJsonValue algorithm;
    AccountJsonValue digits;
    AccountJsonValue period;
    AccountJsonValue counter;
    AccountJsonValue createdAt;
};

// One account. Immutable and always valid: the constructor rejects out-of-range values.
class OtpAccount {
public:
    // The longest issuer and the longest account name taken in where they are entered, in
    // UTF-16 units. Records read back are not held to it.
    static constexpr qsizetype maxNameLength = 256;

    // Throws FormatError: "Brak klucza", "Liczba cyfr musi wynosić od 6 do 8",
    // "Okres musi wynosić od 1 do 300 sekund", "Licznik nie może być ujemny".
    // Without `createdAt` the record is stamped with the current time in UTC.
    OtpAccount(QString id, QString issuer, QString name, QByteArrayView secret, OtpType type,
               OtpAlgorithm algorithm, qint64 digits, qint64 period, qint64 counter,
               std::optional<DateTime> createdAt = std::nullopt);

    // Throws TypeError for a missing "id" or "secret" or a value of the wrong JSON type,
    // ArgumentError for an unknown "type", and the constructor's and Base32's FormatErrors.
    static OtpAccount fromJson(const Json &json);
    static OtpAccount fromJson(const AccountJsonFields &fields);
    Json toJson() const;

    // 32 lower-case hexadecimal characters from the secure random source.
    static QString newId();

    OtpAccount copyWith(std::optional<QString> issuer = std::nullopt,
                        std::optional<QString> name = std::nullopt,
                        std::optional<qint64> counter = std::nullopt) const;

    // Same issuer, name and secret: the duplicate test. Secrets are compared in constant time.
    bool isSameAs(const OtpAccount &other) const;

    QString displayTitle() const;
    QString displaySubtitle() const;

    // The code to show at `time`; HOTP accounts ignore the time.
    QString codeAt(const DateTime &time) const;

    const QString &id() const { return _id; }
    const QString &issuer() const { return _issuer; }
    const QString &name() const { return _name; }
    const QByteArray &secret() const { return *_secret; }
    OtpType type() const { return _type; }
    OtpAlgorithm algorithm() const { return _algorithm; }
    qint64 digits() const { return _digits; }
    qint64 period() const { return _period; }
    qint64 counter() const { return _counter; }
    const DateTime &createdAt() const { return _createdAt; }

    friend bool operator==(const OtpAccount &a, const OtpAccount &b);

private:
    OtpAccount(QString id, QString issuer, QString name, std::shared_ptr<QByteArray> secret,
               OtpType type, OtpAlgorithm algorithm, qint64 digits, qint64 period, qint64 counter,
               std::optional<DateTime> createdAt);

    QString _id;
    QString _issuer;
    QString _name;
    // Shared between copies of one record and wiped when the last of them goes.
    std::shared_ptr<QByteArray> _secret;
    OtpType _type;
    OtpAlgorithm _algorithm;
    qint64 _digits;
    qint64 _period;
    qint64 _counter;
    DateTime _createdAt;
};

// Prints everything but the secret.
QDebug operator<<(QDebug debug, const OtpAccount &account);

} // namespace quenvo
