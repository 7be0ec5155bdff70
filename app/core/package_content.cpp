/*
 * Turns the UTF-8 text of a package into a PackageContent in one forward pass, without building a
 * tree. PackageContent::read hands the bytes to a PackageReader, whose parsing methods share one
 * cursor, _at, that moves towards _end. Members of interest are picked out by key, and each
 * account up to the first bad one goes to OtpAccount::fromJson once its object has closed;
 * everything else is walked over by skipValue, which still checks the syntax. Broken syntax throws
 * at once, while an account's own error is stored and surfaces only in takeAccounts, so a syntax
 * error later in the text wins over it.
 */
#include "package_content.h"

#include "errors.h"

#include <openssl/crypto.h>

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

using Kind = AccountJsonValue::Kind;

[[noreturn]] void badFormat() {
    throw FormatError(u"Nieprawidłowy format danych"_s);
}

constexpr bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value 0 to 15 of a hexadecimal digit, or -1 for other bytes. hex4() relies on the -1;
// unescape() does not test for it, because its text has already been through string().
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The members an account object is read for, in the order of AccountJsonFields.
constexpr std::array<std::string_view, 10> accountKeys = {
    "id",        "issuer", "name",   "secret",  "type",
    "algorithm", "digits", "period", "counter", "createdAt"};
// Must stay the position of "secret" in accountKeys: readAccount uses it to choose which buffer to
// wipe.
constexpr std::size_t secretIndex = 3;

// Its place in accountKeys, or accountKeys.size() for a member that is not read.
std::size_t accountKeyIndex(std::string_view name) {
    // One full comparison settles the match, since the switch below leaves a single candidate:
    // "iss" goes to index 1, differs from "issuer" and comes back as accountKeys.size().
    const auto is = [name](std::size_t index) {
        return name == accountKeys[index] ? index : accountKeys.size();
    };
    if (name.empty()) return accountKeys.size();
    switch (name.front()) {
    case 'i':
        return name.size() == 2 ? is(0) : is(1);
    case 'n':
        return is(2);
    case 's':
        return is(3);
    case 't':
        return is(4);
    case 'a':
        return is(5);
    case 'd':
        return is(6);
    case 'p':
        return is(7);
    case 'c':
        return name.size() == 7 ? is(8) : is(9);
    default:
        return accountKeys.size();
    }
}

AccountJsonValue &fieldAt(AccountJsonFields &fields, std::size_t index) {
    // The pointers follow the order of accountKeys, so a new key has to be added at the same
    // position in both. Nothing here checks the index; readAccount filters out unread members
    // first.
    AccountJsonValue *all[] = {&fields.id,      &fields.issuer,    &fields.name,   &fields.secret,
                               &fields.type,    &fields.algorithm, &fields.digits, &fields.period,
                               &fields.counter, &fields.createdAt};
    return *all[index];
}

// OPENSSL_cleanse is used because a compiler may drop a plain memset of memory that is not read
// again. It covers size() bytes only, so it has to run before the text is cleared, not after.
void wipe(std::string &text) noexcept {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

// Bytes that stand for themselves inside a string: neither a quote, a backslash, a control
// character nor part of a multi-byte sequence.
constexpr std::array<bool, 256> plainStringBytes = [] {
    std::array<bool, 256> plain{};
    for (std::size_t c = 0x20; c < 0x80; ++c)
        plain[c] = c != '"' && c != '\\';
    return plain;
}();

// A string token: its characters between the quotes, still escaped where `escaped`.
struct RawString {
    std::string_view text;
    bool escaped = false;
};

} // namespace

// Walks the text once. Grammar, UTF-8, escapes and numbers are checked as the JSON reader
// checks them; nesting of any depth is kept on a stack, not in recursion.
class PackageReader {
public:
    explicit PackageReader(QByteArrayView text)
        : _at(text.data())
        , _end(text.data() + text.size()) {}

    // Matters most when badFormat() throws in the middle of an account: readAccount then never
    // reaches its own wipe, and a secret may still sit in its buffer.
    ~PackageReader() {
        // The secrets are the only escaped texts worth wiping; the rest are wiped anyway.
        for (std::string &text : _unescaped)
            wipe(text);
    }

    PackageReader(const PackageReader &) = delete;
    PackageReader &operator=(const PackageReader &) = delete;

    // Meant for one call per reader, since the cursor is not reset and the result is moved out.
    PackageContent read() {
        // A byte-order mark is allowed at the start, as the JSON reader allows it.
        if (_at < _end && static_cast<unsigned char>(*_at) == 0xEF) {
            if (_end - _at < 3 || static_cast<unsigned char>(_at[1]) != 0xBB ||
                static_cast<unsigned char>(_at[2]) != 0xBF)
                badFormat();
            _at += 3;
        }
        skipSpace();
        if (_at < _end && *_at == '{') {
            _content._isObject = true;
            readPackageObject();
        } else {
            skipValue();
        }
        skipSpace();
        // The JSON reader takes a NUL byte after the value for the end of the text.
        if (_at != _end && *_at != '\0') badFormat();
        return std::move(_content);
    }

private:
    const char *_at;
    const char *_end;
    PackageContent _content;
    std::string _stack;
    std::string _key;
    // One buffer per account field, because the views in AccountJsonFields may point into them
    // until fromJson has run. With a shared buffer a later escaped member would overwrite an
    // earlier one.
    std::array<std::string, accountKeys.size()> _unescaped;

    void skipSpace() {
        while (_at < _end && isSpace(*_at))
            ++_at;
    }

    void expect(char c) {
        if (_at >= _end || *_at != c) badFormat();
        ++_at;
    }

    // Past the members of the object at `_at` (its '{'); `member` reads each value.
    template<typename Member> void readObject(Member &&member) {
        ++_at;
        skipSpace();
        // The empty object has to be settled here, as the loop insists on a key first.
        if (_at < _end && *_at == '}') {
            ++_at;
            return;
        }
        for (;;) {
            skipSpace();
            // string() demands a quote, which is what refuses a trailing comma as in {"a":1,}.
            const RawString key = string();
            skipSpace();
            expect(':');
            skipSpace();
            // `member` has to leave _at just past the value it reads. _at may already be at _end
            // when it is called, so it must check before looking at a byte.
            member(key);
            skipSpace();
            if (_at >= _end) badFormat();
            if (*_at == '}') {
                ++_at;
                return;
            }
            if (*_at != ',') badFormat();
            ++_at;
        }
    }

    std::string_view keyText(const RawString &key) {
        if (!key.escaped) return key.text;
        _key.clear();
        unescape(key.text, _key);
        return _key;
    }

    void readPackageObject() {
        readObject([this](const RawString &key) {
            const std::string_view name = keyText(key);
            if (name == "accounts") {
                readAccounts();
            } else if (name == "expires") {
                // A repeated key: the last one counts, as in the JSON reader.
                _content._expires.reset();
                if (_at < _end && *_at == '"') {
                    const RawString value = string();
                    // _key is reused as the buffer here, which may invalidate `name`; the name is
                    // no longer needed at this point.
                    _content._expires = toQString(value, _key);
                } else {
                    skipValue();
                }
            } else {
                skipValue();
            }
        });
    }

    void readAccounts() {
        // A repeated "accounts" replaces the earlier one entirely, error included:
        // {"accounts":[1],"accounts":[]} ends as an empty list without an error.
        _content._accounts.clear();
        _content._accountError = nullptr;
        if (_at >= _end || *_at != '[') {
            _content._found = PackageContent::AccountsFound::notArray;
            skipValue();
            return;
        }
        _content._found = PackageContent::AccountsFound::array;
        ++_at;
        skipSpace();
        if (_at < _end && *_at == ']') {
            ++_at;
            return;
        }
        for (;;) {
            skipSpace();
            if (_content._accountError) {
                // The first bad account decides; the rest only has to be JSON.
                skipValue();
            } else if (_at < _end && *_at == '{') {
                readAccount();
            } else {
                // Stored instead of thrown, so that the rest of the text is still checked and a
                // FormatError further on takes precedence.
                _content._accountError =
                    std::make_exception_ptr(TypeError(u"Konto musi być obiektem JSON"_s));
                skipValue();
            }
            skipSpace();
            if (_at >= _end) badFormat();
            if (*_at == ']') {
                ++_at;
                return;
            }
            if (*_at != ',') badFormat();
            ++_at;
        }
    }

    // Collects the members in whatever order they appear, then builds the account in one step. A
    // FormatError from the object's syntax passes straight out, since only the fromJson call
    // stands inside the try block.
    void readAccount() {
        AccountJsonFields fields;
        readObject([this, &fields](const RawString &key) {
            const std::string_view name = keyText(key);
            const std::size_t index = accountKeyIndex(name);
            if (index == accountKeys.size()) {
                skipValue();
                return;
            }
            AccountJsonValue &value = fieldAt(fields, index);
            // Starts afresh for a repeated key, so that "digits":6,"digits":null does not keep the
            // 6.
            value = {};
            if (_at >= _end) badFormat();
            switch (*_at) {
            case '"': {
                const RawString text = string();
                value.kind = Kind::string;
                if (text.escaped) {
                    std::string &buffer = _unescaped[index];
                    // A repeated escaped "secret" would otherwise lose its old length to clear(),
                    // after which wipe() could no longer reach the bytes through size().
                    if (index == secretIndex) wipe(buffer);
                    buffer.clear();
                    // Unescaped text is never longer, so a secret is never moved and left behind.
                    buffer.reserve(text.text.size());
                    unescape(text.text, buffer);
                    value.text = buffer;
                } else {
                    value.text = text.text;
                }
                break;
            }
            case 'n':
                literal("null");
                break;
            default:
                if (*_at == '-' || isDigit(*_at)) {
                    number(&value);
                } else {
                    value.kind = Kind::other;
                    skipValue();
                }
            }
        });
        try {
            _content._accounts.push_back(OtpAccount::fromJson(fields));
        } catch (...) {
            _content._accountError = std::current_exception();
        }
        // Only now may the secret's buffer go, because fields.secret.text can point into it during
        // fromJson.
        wipe(_unescaped[secretIndex]);
    }

    static QString toQString(const RawString &text, std::string &buffer) {
        if (!text.escaped) return QString::fromUtf8(text.text.data(), qsizetype(text.text.size()));
        buffer.clear();
        unescape(text.text, buffer);
        return QString::fromUtf8(buffer.data(), qsizetype(buffer.size()));
    }

    // Nothing here checks what follows the word: in "nullx" the x is left at _at, and the caller
    // refuses it where it expects a comma, a closing bracket or the end.
    void literal(std::string_view word) {
        if (std::size_t(_end - _at) < word.size() ||
            std::memcmp(_at, word.data(), word.size()) != 0)
            badFormat();
        _at += word.size();
    }

    // One UTF-8 sequence starting at `_at` with a lead byte of 0x80 or more, well formed
    // (no overlong form, no surrogate, nothing beyond U+10FFFF).
    void utf8Sequence() {
        const auto lead = static_cast<unsigned char>(*_at);
        auto continuation = [this](std::ptrdiff_t offset, unsigned char low, unsigned char high) {
            if (_end - _at <= offset) badFormat();
            const auto c = static_cast<unsigned char>(_at[offset]);
            if (c < low || c > high) badFormat();
        };
        int length = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation(1, 0x80, 0xBF);
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // The second byte carries the tighter limits: after 0xE0 it starts at 0xA0, which
            // shuts out overlong forms, and after 0xED it stops at 0x9F, so ED A0 80, the
            // surrogate U+D800, is refused while E2 82 AC passes.
            continuation(1, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF);
            continuation(2, 0x80, 0xBF);
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // After 0xF0 a byte below 0x90 would be overlong; after 0xF4 one above 0x8F would pass
            // U+10FFFF.
            continuation(1, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF);
            continuation(2, 0x80, 0xBF);
            continuation(3, 0x80, 0xBF);
            length = 4;
        } else {
            badFormat();
        }
        _at += length;
    }

    unsigned hex4() {
        if (_end - _at < 4) badFormat();
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(_at[i]);
            if (digit < 0) badFormat();
            value = value << 4 | unsigned(digit);
        }
        _at += 4;
        return value;
    }

    // The string token at `_at`, checked; `_at` ends past its closing quote.
    RawString string() {
        if (_at >= _end || *_at != '"') badFormat();
        const char *begin = ++_at;
        bool escaped = false;
        while (_at < _end) {
            while (_at < _end && plainStringBytes[static_cast<unsigned char>(*_at)])
                ++_at;
            if (_at >= _end) break;
            const char c = *_at;
            if (c == '"') {
                const RawString raw{std::string_view(begin, std::size_t(_at - begin)), escaped};
                ++_at;
                return raw;
            }
            if (static_cast<unsigned char>(c) < 0x20) badFormat();
            if (static_cast<unsigned char>(c) >= 0x80) {
                utf8Sequence();
                continue;
            }
            ++_at;
            if (c != '\\') continue;
            escaped = true;
            if (_at >= _end) badFormat();
            switch (*_at++) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u': {
                const unsigned unit = hex4();
                // A low surrogate may appear only as the second half of a pair, so one met here
                // stands alone.
                if (unit >= 0xDC00 && unit <= 0xDFFF) badFormat();
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (_end - _at < 2 || _at[0] != '\\' || _at[1] != 'u') badFormat();
                    _at += 2;
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF) badFormat();
                }
                break;
            }
            default:
                badFormat();
            }
        }
        badFormat();
    }

    // Appends the UTF-8 of an escaped text that string() has checked.
    static void unescape(std::string_view text, std::string &out) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            const char kind = text[++i];
            switch (kind) {
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                auto unit = [&text](std::size_t at) {
                    unsigned value = 0;
                    for (std::size_t k = at; k < at + 4; ++k)
                        value = value << 4 | unsigned(hexValue(text[k]));
                    return value;
                };
                // `i` is on the u here; adding 4 puts it on the last hex digit, and the loop's ++i
                // moves on from there.
                char32_t code = unit(i + 1);
                i += 4;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 3) - 0xDC00);
                    i += 6;
                }
                appendUtf8(code, out);
                break;
            }
            default: // '"', '\\', '/'
                out.push_back(kind);
            }
        }
    }

    // Writes one to four bytes, with the payload split into groups of six bits: U+00E9 becomes
    // 0xC0 | 3 and 0x80 | 0x29, that is C3 A9. Surrogates must not be passed in; string() lets
    // only complete pairs through and unescape() has joined them.
    static void appendUtf8(char32_t code, std::string &out) {
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }

    // The number token at `_at`. Integers that fit 64 bits (signed, or unsigned when not
    // negative) are integers; the rest are floats, and a float too large to be finite is
    // refused, as the JSON reader refuses it.
    void number(AccountJsonValue *value) {
        const char *begin = _at;
        const bool negative = *_at == '-';
        if (negative) ++_at;
        const char *integerBegin = _at;
        if (_at < _end && *_at == '0') {
            // A leading zero stands alone: in 01 the 1 is left unread and the caller refuses it.
            ++_at;
        } else if (_at < _end && isDigit(*_at)) {
            while (_at < _end && isDigit(*_at))
                ++_at;
        } else {
            badFormat();
        }
        const char *integerEnd = _at;
        bool isFloat = false;
        if (_at < _end && *_at == '.') {
            ++_at;
            if (_at >= _end || !isDigit(*_at)) badFormat();
            while (_at < _end && isDigit(*_at))
                ++_at;
            isFloat = true;
        }
        const char *fractionEnd = _at;
        qint64 exponent = 0;
        if (_at < _end && (*_at == 'e' || *_at == 'E')) {
            ++_at;
            bool negativeExponent = false;
            if (_at < _end && (*_at == '+' || *_at == '-')) negativeExponent = *_at++ == '-';
            if (_at >= _end || !isDigit(*_at)) badFormat();
            while (_at < _end && isDigit(*_at)) {
                // Saturated: beyond this the answer below cannot change.
                if (exponent < 1'000'000'000) exponent = exponent * 10 + (*_at - '0');
                ++_at;
            }
            if (negativeExponent) exponent = -exponent;
            isFloat = true;
        }
        if (!isFloat) {
            if (negative) {
                qint64 signedValue = 0;
                if (std::from_chars(begin, _at, signedValue).ec == std::errc()) {
                    if (value != nullptr) *value = {Kind::integer, {}, signedValue};
                    return;
                }
            } else {
                quint64 unsignedValue = 0;
                if (std::from_chars(begin, _at, unsignedValue).ec == std::errc()) {
                    if (value != nullptr) {
                        // Values from 9223372036854775808 to 18446744073709551615 are valid
                        // integers but do not fit the signed field, so they end as Kind::other.
                        if (unsignedValue <= quint64(std::numeric_limits<qint64>::max()))
                            *value = {Kind::integer, {}, qint64(unsignedValue)};
                        else
                            value->kind = Kind::other;
                    }
                    return;
                }
            }
        }
        // 5.0 and 5e0 land here too: a number written with a fraction or exponent is never
        // Kind::integer, even when its value is whole.
        if (value != nullptr) value->kind = Kind::other;
        double parsed = 0;
        if (std::from_chars(begin, _at, parsed).ec != std::errc::result_out_of_range) return;
        // Out of range is either too small, which reads as zero, or too large to be finite.
        // The decimal order of the first non-zero digit tells which.
        qint64 order = 0;
        const char *digit = integerBegin;
        for (; digit < fractionEnd; ++digit) {
            if (*digit == '.') continue;
            if (*digit != '0') break;
        }
        if (digit == fractionEnd) return;
        // The power of ten of that digit: 2 for the 1 in 123, and -3 for the 1 in 0.001, which
        // lies three bytes past integerEnd.
        order = digit < integerEnd ? integerEnd - digit - 1 : -(digit - integerEnd);
        // The sign is enough, because values near 1 are never out of range. 1e400 gives 0 + 400
        // and is refused; 0.001e-400 gives -3 - 400 and is accepted as too small.
        if (order + exponent >= 0) badFormat();
    }

    // Any value at `_at`, checked and passed over.
    void skipValue() {
        _stack.clear();
        for (;;) {
            skipSpace();
            if (_at >= _end) badFormat();
            const char c = *_at;
            bool opened = false;
            if (c == '{' || c == '[') {
                ++_at;
                skipSpace();
                if (_at < _end && *_at == (c == '{' ? '}' : ']')) {
                    ++_at;
                } else {
                    // The bracket goes on the stack and the loop starts over for the first
                    // element. In [1,{"a":2}] the stack grows to [ and {, then } and ] pop them
                    // and the skip ends.
                    _stack.push_back(c);
                    if (c == '{') memberKey();
                    opened = true;
                }
            } else if (c == '"') {
                string();
            } else if (c == '-' || isDigit(c)) {
                number(nullptr);
            } else if (c == 't') {
                literal("true");
            } else if (c == 'f') {
                literal("false");
            } else if (c == 'n') {
                literal("null");
            } else {
                // Also catches a trailing comma: in [1,] the ] is met where a value has to start.
                badFormat();
            }
            if (opened) continue;
            // After a value: close what ends here, then go on with the next element.
            for (;;) {
                if (_stack.empty()) return;
                skipSpace();
                if (_at >= _end) badFormat();
                // The innermost bracket decides whether a comma is followed by a key and which
                // closer fits, so [1} is refused.
                const bool inObject = _stack.back() == '{';
                if (*_at == ',') {
                    ++_at;
                    if (inObject) memberKey();
                    break;
                }
                if (*_at != (inObject ? '}' : ']')) badFormat();
                ++_at;
                _stack.pop_back();
            }
        }
    }

    void memberKey() {
        skipSpace();
        string();
        skipSpace();
        expect(':');
    }
};

PackageContent PackageContent::read(QByteArrayView utf8) {
    return PackageReader(utf8).read();
}

// A missing "accounts" and one of the wrong type give the same TypeError, and it comes before any
// stored account error. The list is moved out, so call this once.
QList<OtpAccount> PackageContent::takeAccounts() {
    if (_found != AccountsFound::array) throw TypeError(u"Pole \"accounts\" musi być tablicą"_s);
    if (_accountError) std::rethrow_exception(_accountError);
    return std::move(_accounts);
}

} // namespace quenvo
