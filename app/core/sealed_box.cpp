#include "sealed_box.h"

#include "aes_gcm.h"
#include "argon2id.h"
#include "json.h"
#include "text.h"
#include "wipe_on_exit.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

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

// The value of each character of the URL-safe alphabet; -1 for every other character.
constexpr std::array<qint8, 128> base64UrlValues = [] {
    std::array<qint8, 128> values{};
    values.fill(-1);
    for (std::size_t i = 0; i < 26; ++i) {
        values['A' + i] = qint8(i);
        values['a' + i] = qint8(26 + i);
    }
    for (std::size_t i = 0; i < 10; ++i)
        values['0' + i] = qint8(52 + i);
    values['-'] = 62;
    values['_'] = 63;
    return values;
}();

template<typename Char> int base64UrlValue(Char c) {
    const auto code = static_cast<std::make_unsigned_t<Char>>(c);
    return code < base64UrlValues.size() ? base64UrlValues[code] : -1;
}

// URL-safe alphabet only; the "=" padding may be left out, but where present it must be
// complete and at the end. Checked while decoding, in one pass over the characters where
// they lie (bytes or UTF-16).
template<typename Char> std::optional<QByteArray> fromBase64Url(const Char *text, qsizetype size) {
    qsizetype digits = size;
    while (digits > 0 && text[digits - 1] == Char('='))
        --digits;
    const qsizetype padding = size - digits;
    if (digits % 4 == 1 || padding > 2 || (padding > 0 && size % 4 != 0)) return std::nullopt;
    QByteArray bytes(digits / 4 * 3 + (digits % 4 ? digits % 4 - 1 : 0), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    // A character outside the alphabet has the value -1, which sets every bit of `invalid`;
    // one test at the end instead of one per character.
    int invalid = 0;
    const Char *at = text;
    for (const Char *end = text + digits / 4 * 4; at < end; at += 4) {
        const int a = base64UrlValue(at[0]);
        const int b = base64UrlValue(at[1]);
        const int c = base64UrlValue(at[2]);
        const int d = base64UrlValue(at[3]);
        invalid |= a | b | c | d;
        const auto group = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
        out[0] = static_cast<unsigned char>(group >> 16);
        out[1] = static_cast<unsigned char>(group >> 8);
        out[2] = static_cast<unsigned char>(group);
        out += 3;
    }
    quint32 group = 0;
    const qsizetype held = digits % 4;
    for (qsizetype i = 0; i < held; ++i) {
        const int value = base64UrlValue(at[i]);
        invalid |= value;
        group = group << 6 | quint32(value);
    }
    if (invalid < 0) {
        crypto::wipe(bytes);
        return std::nullopt;
    }
    if (held == 2) {
        out[0] = static_cast<unsigned char>(group >> 4);
    } else if (held == 3) {
        out[0] = static_cast<unsigned char>(group >> 10);
        out[1] = static_cast<unsigned char>(group >> 2);
    }
    return bytes;
}

std::optional<QByteArray> fromBase64Url(QByteArrayView text) {
    return fromBase64Url(text.data(), text.size());
}

std::optional<QByteArray> fromBase64Url(QStringView text) {
    return fromBase64Url(text.utf16(), text.size());
}

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the text of the member "c" of the box's JSON object lies, found without lexing it: the
// ciphertext is nearly all of a box, and the JSON reader would copy it character by character.
// None unless the object is of the plain form this system writes (no escape in a key or in
// "c", no nested value, "c" once, a string); the whole text is then read as JSON instead.
struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};
std::optional<Span> ciphertextSpan(QByteArrayView json) {
    const qsizetype size = json.size();
    qsizetype at = 0;
    auto skipSpace = [&] {
        while (at < size && isJsonSpace(json[at]))
            ++at;
    };
    // The end of the string starting at `at`, past its closing quote; escapes only if allowed.
    auto skipString = [&](bool escapes) -> bool {
        if (at >= size || json[at] != '"') return false;
        ++at;
        if (!escapes) {
            // The ciphertext's string is nearly the whole box: let the library scan it.
            const char *begin = json.data() + at;
            const auto *quote =
                static_cast<const char *>(std::memchr(begin, '"', size_t(size - at)));
            if (quote == nullptr || std::memchr(begin, '\\', size_t(quote - begin)) != nullptr)
                return false;
            at = quote - json.data() + 1;
            return true;
        }
        for (; at < size; ++at) {
            if (json[at] == '"') {
                ++at;
                return true;
            }
            if (json[at] == '\\') ++at;
        }
        return false;
    };
    std::optional<Span> found;
    skipSpace();
    if (at >= size || json[at] != '{') return std::nullopt;
    ++at;
    for (;;) {
        skipSpace();
        const qsizetype keyBegin = at;
        if (!skipString(false)) return std::nullopt;
        const bool isCiphertext = at - keyBegin == 3 && json[keyBegin + 1] == 'c';
        skipSpace();
        if (at >= size || json[at] != ':') return std::nullopt;
        ++at;
        skipSpace();
        if (at >= size || json[at] == '{' || json[at] == '[') return std::nullopt;
        if (isCiphertext) {
            if (found || json[at] != '"') return std::nullopt;
            const qsizetype begin = at + 1;
            if (!skipString(false)) return std::nullopt;
            found = Span{begin, at - 1};
        } else if (json[at] == '"') {
            if (!skipString(true)) return std::nullopt;
        } else {
            while (at < size && json[at] != ',' && json[at] != '}' && !isJsonSpace(json[at]))
                ++at;
        }
        skipSpace();
        if (at >= size) return std::nullopt;
        if (json[at] == '}') return found;
        if (json[at] != ',') return std::nullopt;
        ++at;
    }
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
    QStringView trimmed = text;
    while (!trimmed.isEmpty() && text::isWhiteSpace(trimmed.front().unicode()))
        trimmed = trimmed.sliced(1);
    while (!trimmed.isEmpty() && text::isWhiteSpace(trimmed.back().unicode()))
        trimmed.chop(1);
    const std::optional<QByteArray> outer = fromBase64Url(trimmed);
    if (!outer) badFormat();
    // The ciphertext decoded where it lies in the box and the rest read as JSON without it;
    // a box of any other form, or a "c" that is not plain Base64url, is read whole.
    std::optional<QByteArray> ciphertext;
    std::optional<Json> parsed;
    if (const std::optional<Span> span = ciphertextSpan(*outer)) {
        ciphertext =
            fromBase64Url(QByteArrayView(*outer).sliced(span->begin, span->end - span->begin));
        if (ciphertext) {
            QByteArray rest;
            rest.reserve(outer->size() - (span->end - span->begin));
            rest.append(QByteArrayView(*outer).first(span->begin));
            rest.append(QByteArrayView(*outer).sliced(span->end));
            parsed = json::parse(rest);
        }
    }
    if (!ciphertext) parsed = json::parse(*outer);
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

    QByteArray salt = bytesField(json, "s");
    QByteArray nonce = bytesField(json, "n");
    QByteArray cipher = ciphertext ? std::move(*ciphertext) : bytesField(json, "c");
    Parsed box{*memory,          *passCount,        std::move(salt),
               std::move(nonce), std::move(cipher), bytesField(json, "mac")};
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
