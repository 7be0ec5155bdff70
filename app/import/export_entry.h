#pragma once

#include "core/json.h"
#include "import/imported_accounts.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace quenvo::exportEntry {

// What an export says of one entry, before it is judged: texts as the export writes them.
struct Fields {
    QString issuer;
    QString name;
    // Lower case: "totp", "hotp", "steam", …
    QString type;
    std::optional<QString> secret;
    // None: the export's default, SHA1.
    std::optional<QString> algorithm;
    std::optional<qint64> digits;
    std::optional<qint64> period;
    std::optional<qint64> counter;
};

// An issuer or account name as the other add paths take it: without invisible controls and
// trimmed. Its length is judged by add().
QString cleanName(QStringView name);

// The entry as the list of skipped entries names it: "issuer (name)", either alone, or
// "Bez nazwy".
QString title(const QString &issuer, const QString &name);

// Appends the entry to `into`: as an account where this application can show its codes
// exactly, else as a skipped entry with the reason. Throws FormatError for a missing, empty or
// invalid Base32 secret: the file is damaged.
void add(ImportedAccounts &into, const Fields &fields);

// Reads JSON of an expected shape; anything else throws FormatError with `damaged`.
class Shape {
public:
    explicit Shape(QString damaged)
        : _damaged(std::move(damaged)) {}

    [[noreturn]] void fail() const;
    const QString &damaged() const { return _damaged; }

    Json parse(QByteArrayView text) const;
    const Json &object(const Json &value) const;
    const Json &array(const Json &value) const;
    // A key of `object` that must be there and not null.
    const Json &member(const Json &object, std::string_view key) const;
    // None when absent or null.
    std::optional<QString> string(const Json &object, std::string_view key) const;
    std::optional<qint64> integer(const Json &object, std::string_view key) const;
    QString requiredString(const Json &object, std::string_view key) const;
    // Strict: an even number of hexadecimal digits, or exactly `size` bytes when given.
    QByteArray hex(const Json &object, std::string_view key, qsizetype size = -1) const;
    // Standard Base64 with padding.
    QByteArray base64(QByteArrayView text) const;

private:
    QString _damaged;
};

} // namespace quenvo::exportEntry
