#include "otp_account.h"

#include "base32.h"
#include "crypto.h"
#include "errors.h"
#include "otp.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

std::shared_ptr<QByteArray> ownCopy(QByteArrayView bytes) {
    return std::shared_ptr<QByteArray>(new QByteArray(bytes.data(), bytes.size()),
                                       [](QByteArray *p) {
                                           crypto::wipe(*p);
                                           delete p;
                                       });
}

[[noreturn]] void wrongType(const char *key, const char *expected) {
    throw TypeError(u"Pole \""_s + QLatin1StringView(key) + u"\" musi być "_s +
                    QString::fromUtf8(expected));
}

const Json *field(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

QString requiredString(const Json &object, const char *key) {
    const Json *value = field(object, key);
    if (value == nullptr || !value->is_string()) wrongType(key, "tekstem");
    return json::fromUtf8(value->get_ref<const std::string &>());
}

std::optional<QString> optionalString(const Json &object, const char *key) {
    const Json *value = field(object, key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) wrongType(key, "tekstem");
    return json::fromUtf8(value->get_ref<const std::string &>());
}

qint64 optionalInteger(const Json &object, const char *key, qint64 fallback) {
    const Json *value = field(object, key);
    if (value == nullptr) return fallback;
    const std::optional<qint64> number = json::asInt64(*value);
    if (!number) wrongType(key, "liczbą całkowitą");
    return *number;
}

} // namespace

OtpAccount::OtpAccount(QString id, QString issuer, QString name, QByteArrayView secret,
                       OtpType type, OtpAlgorithm algorithm, qint64 digits, qint64 period,
                       qint64 counter, std::optional<DateTime> createdAt)
    : _id(std::move(id))
    , _issuer(std::move(issuer))
    , _name(std::move(name))
    , _secret(ownCopy(secret))
    , _type(type)
    , _algorithm(algorithm)
    , _digits(digits)
    , _period(period)
    , _counter(counter)
    , _createdAt(createdAt ? *createdAt : DateTime::nowUtc()) {
    if (_secret->isEmpty()) throw FormatError(u"Brak klucza"_s);
    if (_digits < 6 || _digits > 8) throw FormatError(u"Liczba cyfr musi wynosić od 6 do 8"_s);
    if (_period < 1 || _period > 300) throw FormatError(u"Okres musi wynosić od 1 do 300 sekund"_s);
    if (_counter < 0) throw FormatError(u"Licznik nie może być ujemny"_s);
}

OtpAccount OtpAccount::fromJson(const Json &json) {
    if (!json.is_object()) throw TypeError(u"Konto musi być obiektem JSON"_s);
    QString id = requiredString(json, "id");
    QString issuer = optionalString(json, "issuer").value_or(QString());
    QString name = optionalString(json, "name").value_or(QString());
    QByteArray secret = Base32::decode(requiredString(json, "secret"));

    const QString typeName = optionalString(json, "type").value_or(u"totp"_s);
    const std::optional<OtpType> type = otpTypeFromJsonName(typeName);
    if (!type) throw ArgumentError(u"type"_s, u"Nieznany typ konta: "_s + typeName);

    const std::optional<QString> algorithmName = optionalString(json, "algorithm");
    const OtpAlgorithm algorithm =
        algorithmName ? otpAlgorithmFromName(*algorithmName).value_or(OtpAlgorithm::sha1)
                      : OtpAlgorithm::sha1;

    const qint64 digits = optionalInteger(json, "digits", 6);
    const qint64 period = optionalInteger(json, "period", 30);
    const qint64 counter = optionalInteger(json, "counter", 0);

    std::optional<DateTime> createdAt;
    if (const std::optional<QString> text = optionalString(json, "createdAt"))
        createdAt = DateTime::parseIso8601(*text);

    OtpAccount account(std::move(id), std::move(issuer), std::move(name), secret, *type, algorithm,
                       digits, period, counter, createdAt);
    crypto::wipe(secret);
    return account;
}

Json OtpAccount::toJson() const {
    Json json = Json::object();
    json["id"] = json::toUtf8(_id);
    json["issuer"] = json::toUtf8(_issuer);
    json["name"] = json::toUtf8(_name);
    json["secret"] = json::toUtf8(Base32::encode(*_secret));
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
    return OtpAccount(_id, std::move(issuer).value_or(_issuer), std::move(name).value_or(_name),
                      *_secret, _type, _algorithm, _digits, _period, counter.value_or(_counter),
                      _createdAt);
}

bool OtpAccount::isSameAs(const OtpAccount &other) const {
    return _issuer == other._issuer && _name == other._name &&
           crypto::constantTimeEquals(*_secret, *other._secret);
}

QString OtpAccount::displayTitle() const {
    return _issuer.isEmpty() ? _name : _issuer;
}

QString OtpAccount::displaySubtitle() const {
    return _issuer.isEmpty() ? QString() : _name;
}

QString OtpAccount::codeAt(const DateTime &time) const {
    if (_type == OtpType::hotp) return Otp::hotp(*_secret, _counter, _digits, _algorithm);
    return Otp::totp(*_secret, time, _period, _digits, _algorithm);
}

bool operator==(const OtpAccount &a, const OtpAccount &b) {
    return a._id == b._id && a._issuer == b._issuer && a._name == b._name &&
           *a._secret == *b._secret && a._type == b._type && a._algorithm == b._algorithm &&
           a._digits == b._digits && a._period == b._period && a._counter == b._counter &&
           a._createdAt == b._createdAt;
}

QDebug operator<<(QDebug debug, const OtpAccount &account) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "OtpAccount(" << account.id() << ", " << account.issuer() << ", "
                    << account.name() << ", " << jsonName(account.type()) << ", "
                    << hashName(account.algorithm()) << ", " << account.digits() << " digits, "
                    << account.period() << " s, counter " << account.counter() << ", "
                    << account.createdAt().toIso8601() << ')';
    return debug;
}

} // namespace quenvo
