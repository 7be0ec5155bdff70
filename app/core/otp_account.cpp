/*
 * Builds, checks, stores and presents one-time-code accounts. A Json tree is first reduced to
 * AccountJsonFields, whose texts are views into that tree; the fields are then type-checked, given
 * defaults and converted. Both this path and the public constructor end in the private
 * constructor, where the range checks stand. The secret sits behind a shared pointer whose deleter
 * wipes it, and plain copies of an account share that one buffer. codeAt passes the stored
 * settings on to Otp.
 */
#include "otp_account.h"

#include "base32.h"
#include "crypto.h"
#include "errors.h"
#include "otp.h"
#include "wipe_on_exit.h"

#include <QDebug>

#include <algorithm>
#include <string>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

// Takes the bytes over by move and ties the wipe to the last owner, so it also runs when a
// constructor throws after receiving the pointer.
std::shared_ptr<QByteArray> owned(QByteArray bytes) {
    return std::shared_ptr<QByteArray>(new QByteArray(std::move(bytes)), [](QByteArray *p) {
        crypto::wipe(*p);
        delete p;
    });
}

[[noreturn]] void wrongType(const char *key, const char *expected) {
    throw TypeError(u"Pole \""_s + QLatin1StringView(key) + u"\" musi być "_s +
                    QString::fromUtf8(expected));
}

using Kind = AccountJsonValue::Kind;

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// An absent value fails the same test as one of the wrong type, so a missing id and a numeric id
// give the same error. The view returned still points into the reader's text.
std::string_view requiredText(const AccountJsonValue &value, const char *key) {
    if (value.kind != Kind::string) wrongType(key, "tekstem");
    return value.text;
}

// Only absence gives none. A present value of another type throws, so a default never hides a
// wrong type.
std::optional<std::string_view> optionalText(const AccountJsonValue &value, const char *key) {
    if (value.kind == Kind::absent) return std::nullopt;
    return requiredText(value, key);
}

// The fallback stands for an absent member only: 6.0 arrives as Kind::other and throws instead of
// becoming the default.
qint64 optionalInteger(const AccountJsonValue &value, const char *key, qint64 fallback) {
    if (value.kind == Kind::absent) return fallback;
    if (value.kind != Kind::integer) wrongType(key, "liczbą całkowitą");
    return value.integer;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// As otpAlgorithmFromName, without a QString for the names this system writes. Other
// letters can upper-case into ASCII, so they take the full mapping.
std::optional<OtpAlgorithm> algorithmNamed(std::string_view name) {
    // "ſha1" is such a name: its long s upper-cases to S, so only the full mapping finds SHA1.
    if (!isAscii(name)) return otpAlgorithmFromName(fromUtf8(name));
    // Dashes are dropped wherever they stand and ASCII letters raised, so "sha-256" becomes
    // "SHA256". An empty name matches nothing.
    std::string key;
    key.reserve(name.size());
    for (const char c : name)
        if (c != '-') key.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    if (key == "SHA1") return OtpAlgorithm::sha1;
    if (key == "SHA256") return OtpAlgorithm::sha256;
    if (key == "SHA512") return OtpAlgorithm::sha512;
    return std::nullopt;
}

// For a string, the result holds a view into `object`, not a copy, so the tree must outlive it and
// stay unchanged while it is in use.
AccountJsonValue valueOf(const Json &object, const char *key) {
    const auto it = object.find(key);
    AccountJsonValue value;
    if (it == object.end() || it->is_null()) return value;
    if (it->is_string()) {
        value.kind = Kind::string;
        value.text = it->get_ref<const std::string &>();
    } else if (const std::optional<qint64> number = json::asInt64(*it)) {
        value.kind = Kind::integer;
        value.integer = *number;
    } else {
        value.kind = Kind::other;
    }
    return value;
}

} // namespace

OtpAccount::OtpAccount(QString id, QString issuer, QString name, QByteArrayView secret,
                       OtpType type, OtpAlgorithm algorithm, qint64 digits, qint64 period,
                       qint64 counter, std::optional<DateTime> createdAt)
    : OtpAccount(std::move(id), std::move(issuer), std::move(name),
                 owned(QByteArray(secret.data(), secret.size())), type, algorithm, digits, period,
                 counter, createdAt) {}

OtpAccount::OtpAccount(QString id, QString issuer, QString name, std::shared_ptr<QByteArray> secret,
                       OtpType type, OtpAlgorithm algorithm, qint64 digits, qint64 period,
                       qint64 counter, std::optional<DateTime> createdAt)
    : _id(std::move(id))
    , _issuer(std::move(issuer))
    , _name(std::move(name))
    , _secret(std::move(secret))
    , _type(type)
    , _algorithm(algorithm)
    , _digits(digits)
    , _period(period)
    , _counter(counter)
    , _createdAt(createdAt ? *createdAt : DateTime::nowUtc()) {
    // The members are already set when these checks run, so a throw here destroys _secret and its
    // deleter wipes the bytes.
    if (_secret->isEmpty()) throw FormatError(u"Brak klucza"_s);
    // Narrower than Otp::hotp, which takes up to 10 digits, so codeAt cannot fail on the digit
    // count.
    if (_digits < 6 || _digits > 8) throw FormatError(u"Liczba cyfr musi wynosić od 6 do 8"_s);
    // The lower bound keeps the divisions by the period in Otp valid for every account that
    // exists.
    if (_period < 1 || _period > 300) throw FormatError(u"Okres musi wynosić od 1 do 300 sekund"_s);
    if (_counter < 0) throw FormatError(u"Licznik nie może być ujemny"_s);
}

OtpAccount OtpAccount::fromJson(const Json &json) {
    // A lookup in an array or a number finds nothing, so without this test such input would be
    // reported as a missing id.
    if (!json.is_object()) throw TypeError(u"Konto musi być obiektem JSON"_s);
    return fromJson(AccountJsonFields{valueOf(json, "id"), valueOf(json, "issuer"),
                                      valueOf(json, "name"), valueOf(json, "secret"),
                                      valueOf(json, "type"), valueOf(json, "algorithm"),
                                      valueOf(json, "digits"), valueOf(json, "period"),
                                      valueOf(json, "counter"), valueOf(json, "createdAt")});
}

OtpAccount OtpAccount::fromJson(const AccountJsonFields &fields) {
    QString id = fromUtf8(requiredText(fields.id, "id"));
    QString issuer = fromUtf8(optionalText(fields.issuer, "issuer").value_or(""));
    QString name = fromUtf8(optionalText(fields.name, "name").value_or(""));
    QByteArray secret = Base32::decodeUtf8(requiredText(fields.secret, "secret"));
    // Set up straight after decoding so that the guard covers the throws below, such as an unknown
    // type or a digits member that is not an integer.
    const crypto::WipeOnExit wipeSecret(secret);

    const std::string_view typeName = optionalText(fields.type, "type").value_or("totp");
    const std::optional<OtpType> type = typeName == "totp"   ? std::optional(OtpType::totp)
                                        : typeName == "hotp" ? std::optional(OtpType::hotp)
                                                             : std::nullopt;
    // An absent type has become "totp" by now. The match is exact, so "TOTP" in capitals is
    // refused.
    if (!type) throw ArgumentError(u"type"_s, u"Nieznany typ konta: "_s + fromUtf8(typeName));

    const std::optional<std::string_view> algorithmName =
        optionalText(fields.algorithm, "algorithm");
    // Unlike the type, an unrecognised algorithm name does not stop the reading: it gives SHA1,
    // just as an absent one does.
    const OtpAlgorithm algorithm = algorithmName
                                       ? algorithmNamed(*algorithmName).value_or(OtpAlgorithm::sha1)
                                       : OtpAlgorithm::sha1;

    const qint64 digits = optionalInteger(fields.digits, "digits", 6);
    const qint64 period = optionalInteger(fields.period, "period", 30);
    const qint64 counter = optionalInteger(fields.counter, "counter", 0);

    // Stays empty when the member is absent, which makes the constructor stamp the record with the
    // current time.
    std::optional<DateTime> createdAt;
    if (const std::optional<std::string_view> text = optionalText(fields.createdAt, "createdAt"))
        createdAt = DateTime::parseIso8601(fromUtf8(*text));

    // The decoded bytes become the record's own, with no copy left behind.
    return OtpAccount(std::move(id), std::move(issuer), std::move(name), owned(std::move(secret)),
                      *type, algorithm, digits, period, counter, createdAt);
}

Json OtpAccount::toJson() const {
    // Keys come out in the order of these assignments, so moving one changes the bytes that dump
    // produces for the same account.
    Json json = Json::object();
    json["id"] = json::toUtf8(_id);
    json["issuer"] = json::toUtf8(_issuer);
    json["name"] = json::toUtf8(_name);
    json["secret"] = json::toUtf8(Base32::encode(*_secret));
    // The names written here and on the next line are ones fromJson accepts, so the type and the
    // algorithm survive a round trip.
    json["type"] = json::toUtf8(jsonName(_type));
    json["algorithm"] = json::toUtf8(hashName(_algorithm));
    json["digits"] = _digits;
    json["period"] = _period;
    json["counter"] = _counter;
    json["createdAt"] = json::toUtf8(_createdAt.toIso8601());
    return json;
}

QString OtpAccount::newId() {
    return QString::fromLatin1(randomBytes(16).toHex());
}

OtpAccount OtpAccount::copyWith(std::optional<QString> issuer, std::optional<QString> name,
                                std::optional<qint64> counter) const {
    // Goes through the public constructor, so the copy gets its own buffer for the secret and the
    // range checks run again: a negative counter throws. An empty optional keeps the old value,
    // while an empty string replaces it. Passing _createdAt on prevents a new time stamp.
    return OtpAccount(_id, std::move(issuer).value_or(_issuer), std::move(name).value_or(_name),
                      *_secret, _type, _algorithm, _digits, _period, counter.value_or(_counter),
                      _createdAt);
}

bool OtpAccount::isSameAs(const OtpAccount &other) const {
    // The identifier, digits and counter play no part, so the same key entered again under a fresh
    // id still matches. The secrets are reached only when both names agree.
    return _issuer == other._issuer && _name == other._name &&
           crypto::constantTimeEquals(*_secret, *other._secret);
}

QString OtpAccount::displayTitle() const {
    return _issuer.isEmpty() ? _name : _issuer;
}

QString OtpAccount::displaySubtitle() const {
    // Without an issuer the title already shows the name, so the subtitle stays empty instead of
    // repeating it.
    return _issuer.isEmpty() ? QString() : _name;
}

QString OtpAccount::codeAt(const DateTime &time) const {
    // The counter is read and not advanced, so repeated calls give the same code. Moving on takes
    // a new record, made with copyWith and a higher counter.
    if (_type == OtpType::hotp) return Otp::hotp(*_secret, _counter, _digits, _algorithm);
    return Otp::totp(*_secret, time, _period, _digits, _algorithm);
}

// Stricter than isSameAs: the id and the creation time count too, so two entries of one key with
// different ids are unequal.
bool operator==(const OtpAccount &a, const OtpAccount &b) {
    return a._id == b._id && a._issuer == b._issuer && a._name == b._name &&
           *a._secret == *b._secret && a._type == b._type && a._algorithm == b._algorithm &&
           a._digits == b._digits && a._period == b._period && a._counter == b._counter &&
           a._createdAt == b._createdAt;
}

QDebug operator<<(QDebug debug, const OtpAccount &account) {
    // nospace() changes the caller's stream, and the saver puts its formatting back on return.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "OtpAccount(" << account.id() << ", " << account.issuer() << ", "
                    << account.name() << ", " << jsonName(account.type()) << ", "
                    << hashName(account.algorithm()) << ", " << account.digits() << " digits, "
                    << account.period() << " s, counter " << account.counter() << ", "
                    << account.createdAt().toIso8601() << ')';
    return debug;
}

} // namespace quenvo
