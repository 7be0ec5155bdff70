#include "pin_hasher.h"

#include "core/crypto.h"
#include "core/errors.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

constexpr qint64 maxIterations = std::numeric_limits<int>::max();

bool isUsableIterationCount(qint64 iterations) {
    return iterations >= 1 && iterations <= maxIterations;
}

// Runs on the worker. Returns an empty array when OpenSSL fails, so that the error is raised
// on the caller's thread as our own type instead of arriving wrapped by the thread pool.
QByteArray pbkdf2Sha256(const QString &pin, const QByteArray &salt, int iterations) {
    QByteArray password = pin.toUtf8();
    QByteArray out(PinHasher::hashLength, Qt::Uninitialized);
    // Empty inputs still need non-null pointers.
    static const char empty = 0;
    const int ok = PKCS5_PBKDF2_HMAC(
        password.isEmpty() ? &empty : password.constData(), static_cast<int>(password.size()),
        reinterpret_cast<const unsigned char *>(salt.isEmpty() ? &empty : salt.constData()),
        static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(out.size()),
        reinterpret_cast<unsigned char *>(out.data()));
    crypto::wipe(password);
    // Pool threads may outlive OpenSSL's clean-up at exit, which then never frees their
    // per-thread state; free it while the thread is still ours.
    OPENSSL_thread_stop();
    if (ok != 1) {
        crypto::wipe(out);
        return {};
    }
    return out;
}

[[noreturn]] void wrongType(const char *key, const char *expected) {
    throw TypeError(u"Pole \""_s + QLatin1StringView(key) + u"\" musi być "_s +
                    QString::fromUtf8(expected));
}

const Json &requiredMember(const Json &object, const char *key, const char *expected) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) wrongType(key, expected);
    return *it;
}

bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Standard alphabet with '=' padding to a multiple of four; nothing else is accepted, not
// even white space.
QByteArray decodeBase64(const Json &value, const char *key) {
    if (!value.is_string()) wrongType(key, "tekstem");
    const std::string &text = value.get_ref<const std::string &>();
    const std::size_t length = text.size();
    bool valid = length % 4 == 0;
    std::size_t padding = 0;
    for (std::size_t i = 0; valid && i < length; ++i) {
        if (text[i] == '=') {
            ++padding;
            valid = i + 2 >= length;
        } else {
            valid = padding == 0 && isBase64Character(text[i]);
        }
    }
    if (!valid || padding > 2)
        throw FormatError(u"Pole \""_s + QLatin1StringView(key) + u"\" nie jest tekstem Base64"_s);
    return QByteArray::fromBase64(QByteArray(text.data(), static_cast<qsizetype>(length)),
                                  QByteArray::Base64Encoding);
}

} // namespace

PinHash::PinHash(QByteArray salt, QByteArray hash, qint64 iterations)
    : _salt(std::move(salt))
    , _hash(std::move(hash))
    , _iterations(iterations) {}

Json PinHash::toJson() const {
    Json json = Json::object();
    json["v"] = 1;
    json["kdf"] = "pbkdf2-sha256";
    json["salt"] = _salt.toBase64().toStdString();
    json["hash"] = _hash.toBase64().toStdString();
    json["iterations"] = _iterations;
    return json;
}

PinHash PinHash::fromJson(const Json &json) {
    if (!json.is_object()) throw TypeError(u"Zapis PIN-u musi być obiektem JSON"_s);
    QByteArray salt = decodeBase64(requiredMember(json, "salt", "tekstem"), "salt");
    QByteArray hash = decodeBase64(requiredMember(json, "hash", "tekstem"), "hash");
    const std::optional<qint64> iterations =
        json::asInt64(requiredMember(json, "iterations", "liczbą całkowitą"));
    if (!iterations) wrongType("iterations", "liczbą całkowitą");
    return PinHash(std::move(salt), std::move(hash), *iterations);
}

PinHasher::PinHasher(qint64 iterations)
    : _iterations(iterations) {
    if (!isUsableIterationCount(iterations))
        throw ArgumentError(u"iterations"_s, u"Liczba iteracji musi wynosić od 1 do 2^31-1"_s);
}

QCoro::Task<PinHash> PinHasher::hash(QString pin) const {
    // Read before the first suspension: nothing of `this` is touched after it.
    const qint64 iterations = _iterations;
    QByteArray salt = randomBytes(saltLength);
    QByteArray derived = co_await _derive(std::move(pin), salt, iterations);
    co_return PinHash(std::move(salt), std::move(derived), iterations);
}

QCoro::Task<bool> PinHasher::verify(QString pin, PinHash stored) const {
    // A count PBKDF2 cannot run with was never written by hash(); such a record never matches.
    if (!isUsableIterationCount(stored.iterations())) co_return false;
    QByteArray derived = co_await _derive(std::move(pin), stored.salt(), stored.iterations());
    // Different lengths are rejected before any byte is compared.
    const bool matches = crypto::constantTimeEquals(derived, stored.hash());
    crypto::wipe(derived);
    co_return matches;
}

QCoro::Task<QByteArray> PinHasher::_derive(QString pin, QByteArray salt, qint64 iterations) {
    if (!isUsableIterationCount(iterations))
        throw ArgumentError(u"iterations"_s, u"Liczba iteracji musi wynosić od 1 do 2^31-1"_s);
    QByteArray derived = co_await QtConcurrent::run(pbkdf2Sha256, std::move(pin), std::move(salt),
                                                    static_cast<int>(iterations));
    if (derived.isEmpty()) throw StateError(u"Operacja kryptograficzna nie powiodła się"_s);
    co_return derived;
}

} // namespace quenvo
