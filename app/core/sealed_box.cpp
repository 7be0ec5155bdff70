#include "sealed_box.h"

#include "aes_gcm.h"
#include "argon2id.h"
#include "json.h"
#include "text.h"
#include "wipe_on_exit.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace quenvo {

DecryptionFailed::DecryptionFailed()
    : Error(u"Nieprawidłowe hasło lub uszkodzone dane"_s) {}

namespace {

constexpr qsizetype saltSize = 16;
constexpr qsizetype keySize = 32;

std::atomic<quint64> derivations{0};

[[noreturn]] void badFormat() {
    throw FormatError(u"Nieprawidłowy format danych"_s);
}

QByteArray toBase64Url(QByteArrayView bytes) {
    return QByteArray::fromRawData(bytes.data(), bytes.size())
        .toBase64(QByteArray::Base64UrlEncoding);
}

bool isBase64UrlDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// URL-safe alphabet only; the "=" padding may be left out, but where present it must be
// complete and at the end.
std::optional<QByteArray> fromBase64Url(QByteArrayView text) {
    qsizetype digits = text.size();
    while (digits > 0 && text[digits - 1] == '=')
        --digits;
    const qsizetype padding = text.size() - digits;
    if (digits % 4 == 1 || padding > 2 || (padding > 0 && text.size() % 4 != 0))
        return std::nullopt;
    for (qsizetype i = 0; i < digits; ++i)
        if (!isBase64UrlDigit(text[i])) return std::nullopt;
    QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(text.data(), text.size()),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return std::nullopt;
    return std::move(result.decoded);
}

const Json *member(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isString(const Json *value, const std::string &expected) {
    return value != nullptr && value->is_string() &&
           value->get_ref<const std::string &>() == expected;
}

// None for an integer beyond 64 bits, which is then simply out of bounds. The JSON reader
// hands such an integer over as a float; no float that large has a fraction.
std::optional<qint64> integerField(const Json &box, const char *key) {
    const Json *value = member(box, key);
    if (value != nullptr && value->is_number_float() && std::abs(value->get<double>()) >= 0x1p63)
        return std::nullopt;
    if (value == nullptr || !value->is_number_integer()) badFormat();
    return json::asInt64(*value);
}

QByteArray bytesField(const Json &box, const char *key) {
    const Json *value = member(box, key);
    if (value == nullptr || !value->is_string()) badFormat();
    const std::string &text = value->get_ref<const std::string &>();
    std::optional<QByteArray> bytes =
        fromBase64Url(QByteArrayView(text.data(), qsizetype(text.size())));
    if (!bytes) badFormat();
    return std::move(*bytes);
}

} // namespace

// Everything that can be refused without the password, so a refused box costs nothing.
sealedBox::Parsed sealedBox::_read(const QString &text, const QString &purpose) {
    const std::optional<QByteArray> outer = fromBase64Url(text::trimmed(text).toLatin1());
    if (!outer) badFormat();
    const std::optional<Json> parsed = json::parse(*outer);
    if (!parsed || !parsed->is_object()) badFormat();
    const Json &json = *parsed;

    const Json *version = member(json, "v");
    if (version == nullptr || !version->is_number() || *version != 1 ||
        !isString(member(json, "kdf"), "argon2id"))
        throw FormatError(u"Nieobsługiwana wersja formatu"_s);

    if (!isString(member(json, "p"), purpose.toStdString()))
        throw FormatError(u"To nie jest plik tego typu"_s);

    const std::optional<qint64> memory = integerField(json, "m");
    const std::optional<qint64> passCount = integerField(json, "t");
    if (!memory || *memory < sealedBox::minMemoryKiB || *memory > sealedBox::maxMemoryKiB ||
        !passCount || *passCount < sealedBox::minPasses || *passCount > sealedBox::maxPasses)
        throw FormatError(u"Nieprawidłowe parametry szyfrowania"_s);

    Parsed box{*memory,
               *passCount,
               bytesField(json, "s"),
               bytesField(json, "n"),
               bytesField(json, "c"),
               bytesField(json, "mac")};
    if (box.salt.size() != saltSize || box.nonce.size() != crypto::aesGcm::nonceSize) badFormat();
    return box;
}

namespace {

// Shared with the worker, so that nothing it touches can go away while it runs, and wiped
// when the last side lets go.
struct Derivation {
    QByteArray password;
    QByteArray salt;
    crypto::Argon2idParameters parameters;
    QByteArray key;
    std::exception_ptr error;

    ~Derivation() {
        crypto::wipe(password);
        crypto::wipe(key);
    }

    void run() noexcept {
        try {
            key = crypto::argon2id(password, salt, parameters);
        } catch (...) {
            // QtConcurrent would turn it into QUnhandledException; carry it over as it is.
            error = std::current_exception();
        }
        crypto::wipe(password);
    }
};

} // namespace

quint64 sealedBox::derivationsStarted() {
    return derivations.load(std::memory_order_relaxed);
}

QCoro::Task<QByteArray> _deriveKey(QString password, QByteArray salt, qint64 memoryKiB,
                                   qint64 passes) {
    if (memoryKiB < sealedBox::minMemoryKiB || memoryKiB > sealedBox::maxMemoryKiB)
        throw ArgumentError(u"memoryKiB"_s, u"Niedozwolony rozmiar pamięci"_s);
    if (passes < sealedBox::minPasses || passes > sealedBox::maxPasses)
        throw ArgumentError(u"passes"_s, u"Niedozwolona liczba przebiegów"_s);

    auto job = std::make_shared<Derivation>();
    job->password = password.toUtf8();
    job->salt = std::move(salt);
    job->parameters = {quint32(memoryKiB), quint32(passes), 1, quint32(keySize)};
    derivations.fetch_add(1, std::memory_order_relaxed);
    // Not built inside the co_await: g++ 12 destroys a lambda made there twice, which
    // would drop the job while the worker still holds it.
    QFuture<void> running = QtConcurrent::run([job] { job->run(); });
    co_await running;
    if (job->error) std::rethrow_exception(job->error);
    co_return std::move(job->key);
}

QCoro::Task<QString> sealWithPassword(QByteArray plaintext, QString password, QString purpose) {
    const QByteArray salt = randomBytes(saltSize);
    QByteArray key =
        co_await _deriveKey(std::move(password), salt, sealedBox::memoryKiB, sealedBox::passes);
    const crypto::WipeOnExit wipeKey(key);
    const QByteArray nonce = randomBytes(crypto::aesGcm::nonceSize);
    const crypto::aesGcm::Sealed sealed =
        crypto::aesGcm::encrypt(key, nonce, purpose.toUtf8(), plaintext);

    Json box = Json::object();
    box["v"] = 1;
    box["p"] = json::toUtf8(purpose);
    box["kdf"] = "argon2id";
    box["m"] = sealedBox::memoryKiB;
    box["t"] = sealedBox::passes;
    box["s"] = toBase64Url(salt).toStdString();
    box["n"] = toBase64Url(nonce).toStdString();
    box["c"] = toBase64Url(sealed.ciphertext).toStdString();
    box["mac"] = toBase64Url(sealed.tag).toStdString();
    co_return QString::fromLatin1(toBase64Url(json::dump(box)));
}

QCoro::Task<QByteArray> openWithPassword(QString text, QString password, QString purpose) {
    const sealedBox::Parsed box = sealedBox::_read(text, purpose);
    QByteArray key = co_await _deriveKey(std::move(password), box.salt, box.memoryKiB, box.passes);
    const crypto::WipeOnExit wipeKey(key);
    // The purpose the caller expects, never the box's own copy, is what gets authenticated.
    std::optional<QByteArray> plaintext =
        crypto::aesGcm::decrypt(key, box.nonce, purpose.toUtf8(), box.ciphertext, box.tag);
    if (!plaintext) throw DecryptionFailed();
    co_return std::move(*plaintext);
}

} // namespace quenvo
