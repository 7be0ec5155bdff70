/*
 * Turns the text of an otpauth link into a checked account. parse bounds the length, lets split
 * cut the text into views, and only then decodes the label and the query, so an escaped separator
 * cannot shift the cuts. parameters folds the query into a table with lower-case names, from which
 * the secret, issuer, algorithm and numbers are read. Syntax errors are caught here, while the
 * ranges of digits, period and counter are left to the OtpAccount constructor. Each refusal is a
 * FormatError.
 */
#include "otp_auth_uri.h"

#include "base32.h"
#include "errors.h"
#include "text.h"

#include <QHash>
#include <QStringDecoder>

#include <limits>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

const QString notAUri = u"To nie jest poprawny link otpauth://"_s;

// Gives -1 for anything that is not a hexadecimal digit. _parseInt uses it for decimal numbers too
// and refuses values at or above its base.
constexpr int hexValue(char16_t c) noexcept {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

constexpr bool isAsciiLetter(char16_t c) noexcept {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr bool isDigit(char16_t c) noexcept {
    return c >= u'0' && c <= u'9';
}

// The pieces of a generic URI (RFC 3986). Views into the text given to split().
struct UriParts {
    QString scheme;
    QStringView host;
    QStringView path;
    QStringView query;
};

bool hasWellFormedEscapes(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') continue;
        // Both digits must lie inside the text, so a closing "%4" is refused while "%41" passes.
        if (i + 2 >= text.size() || hexValue(text[i + 1].unicode()) < 0 ||
            hexValue(text[i + 2].unicode()) < 0)
            return false;
        i += 2;
    }
    return true;
}

// Lenient: only what cannot be a URI at all is refused (broken percent escapes, a port
// that is not a number, an unclosed IP literal). A text without a valid scheme is a
// relative reference with an empty scheme.
UriParts split(QStringView text) {
    if (!hasWellFormedEscapes(text)) throw FormatError(notAUri);

    UriParts parts;
    QStringView rest = text;
    qsizetype i = 0;
    if (!rest.isEmpty() && isAsciiLetter(rest[0].unicode())) {
        i = 1;
        while (i < rest.size() && (isAsciiLetter(rest[i].unicode()) || isDigit(rest[i].unicode()) ||
                                   rest[i] == u'+' || rest[i] == u'-' || rest[i] == u'.'))
            ++i;
        // Only a colon right after the run of scheme characters makes it a scheme. Otherwise
        // `rest` is still the whole text and the scheme stays empty, which parse refuses.
        if (i < rest.size() && rest[i] == u':') {
            parts.scheme = rest.first(i).toString().toLower();
            rest = rest.sliced(i + 1);
        }
    }

    // The fragment goes first, because a question mark after '#' belongs to it and must not start
    // a query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) rest = rest.first(hash);
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        parts.query = rest.sliced(question + 1);
        rest = rest.first(question);
    }

    if (rest.startsWith(u"//")) {
        rest = rest.sliced(2);
        const qsizetype slash = rest.indexOf(u'/');
        QStringView authority = slash >= 0 ? rest.first(slash) : rest;
        rest = slash >= 0 ? rest.sliced(slash) : QStringView();

        // User information ends at the last '@' and is dropped; the host begins after it.
        if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
            authority = authority.sliced(at + 1);
        QStringView port;
        if (authority.startsWith(u'[')) {
            const qsizetype close = authority.indexOf(u']');
            if (close < 0) throw FormatError(notAUri);
            // The brackets stay part of the host, and colons inside them are not taken for the
            // start of a port: "[::1]:80" gives "[::1]" and "80".
            parts.host = authority.first(close + 1);
            QStringView after = authority.sliced(close + 1);
            if (!after.isEmpty() && !after.startsWith(u':')) throw FormatError(notAUri);
            port = after.isEmpty() ? after : after.sliced(1);
        } else if (const qsizetype colon = authority.indexOf(u':'); colon >= 0) {
            parts.host = authority.first(colon);
            port = authority.sliced(colon + 1);
        } else {
            parts.host = authority;
        }
        // The port is checked and then forgotten. An empty one, as in "totp:", passes.
        for (const QChar c : port) {
            if (!isDigit(c.unicode())) throw FormatError(notAUri);
        }
    }
    parts.path = rest;
    return parts;
}

// Percent escapes are UTF-8 bytes; with `plusIsSpace` (form encoding) '+' is a space.
QString decode(QStringView text, bool plusIsSpace) {
    if (!text.contains(u'%') && !(plusIsSpace && text.contains(u'+'))) return text.toString();
    // Escapes are gathered as bytes and converted together, since one character may take several:
    // "%C5%82" is the single letter "ł".
    const QByteArray raw = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        const int high = i + 2 < raw.size() ? hexValue(static_cast<unsigned char>(raw[i + 1])) : -1;
        const int low = high >= 0 ? hexValue(static_cast<unsigned char>(raw[i + 2])) : -1;
        if (c == '%' && low >= 0) {
            bytes.append(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            bytes.append(' ');
        } else {
            bytes.append(c);
        }
    }
    // Stateless makes a sequence cut off at the end count as an error, and the other flag keeps a
    // leading byte order mark as a character instead of dropping it.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The conversion runs while this string is being built, so hasError() has an answer only
    // afterwards.
    QString result = utf8.decode(bytes);
    if (utf8.hasError()) throw FormatError(u"Link zawiera znaki zakodowane niezgodnie z UTF-8"_s);
    return result;
}

// Query pairs, each name in the order of its first appearance, the last value winning;
// then folded to lower-case names, later entries overriding earlier ones.
QHash<QString, QString> parameters(QStringView query) {
    // The two stages decide which duplicate wins. "secret=A&Secret=B&secret=C" gives the pairs
    // secret=C and Secret=B, and folding then leaves B, although C came last in the link.
    std::vector<std::pair<QString, QString>> pairs;
    QHash<QString, std::size_t> position;
    for (const QStringView piece : query.tokenize(u'&')) {
        if (piece.isEmpty() || piece.startsWith(u'=')) continue;
        const qsizetype equals = piece.indexOf(u'=');
        // Decoding comes after the cuts at '&' and '=', so "%26" inside a value remains part of
        // that value.
        QString name = decode(equals >= 0 ? piece.first(equals) : piece, true);
        QString value = equals >= 0 ? decode(piece.sliced(equals + 1), true) : QString();
        if (const auto it = position.constFind(name); it != position.cend()) {
            pairs[*it].second = std::move(value);
        } else {
            // Must come before the next line, which moves the name away. The size at this moment
            // is the index the new pair will get.
            position.insert(name, pairs.size());
            pairs.emplace_back(std::move(name), std::move(value));
        }
    }
    QHash<QString, QString> table;
    for (auto &[name, value] : pairs)
        table.insert(name.toLower(), value);
    return table;
}

std::optional<QString> lookup(const QHash<QString, QString> &table, const QString &name) {
    const auto it = table.constFind(name);
    return it == table.cend() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace

qint64 OtpAuthUri::_parseInt(const std::optional<QString> &value, qint64 fallback,
                             const QString &message) {
    // A missing parameter and a blank one both give the fallback; only text that is present and
    // malformed throws.
    if (!value) return fallback;
    const QString text = text::trimmed(*value);
    if (text.isEmpty()) return fallback;

    QStringView digits = text;
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+')) digits = digits.sliced(1);
    unsigned base = 10;
    if (digits.startsWith(u"0x") || digits.startsWith(u"0X")) {
        base = 16;
        digits = digits.sliced(2);
    }
    if (digits.isEmpty()) throw FormatError(message);

    // A negative number may reach 2^63, one more than a positive one.
    const quint64 limit =
        static_cast<quint64>(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (const QChar c : digits) {
        const int digit = hexValue(c.unicode());
        if (digit < 0 || static_cast<unsigned>(digit) >= base) throw FormatError(message);
        // Tested before multiplying, so the product cannot overflow. At 922337203685477580 with
        // the digit 8, the positive limit allows a magnitude of only 922337203685477579, so it
        // throws; the digit 7 still passes.
        if (magnitude > (limit - static_cast<quint64>(digit)) / base) throw FormatError(message);
        magnitude = magnitude * base + static_cast<quint64>(digit);
    }
    // A magnitude of 2^63 has no positive qint64 to negate, so the minimum is returned directly.
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min()
                                  : -static_cast<qint64>(magnitude);
    return static_cast<qint64>(magnitude);
}

bool OtpAuthUri::tooLong(QStringView text) {
    // Every UTF-16 unit takes at least one byte, so only a short text needs counting.
    if (text.size() > maxLinkBytes) return true;
    return text.toUtf8().size() > maxLinkBytes;
}

QString OtpAuthUri::tooLongMessage() {
    return u"Link jest za długi."_s;
}

OtpAccount OtpAuthUri::parse(QStringView input) {
    // Runs on the raw input, so surrounding white space counts towards the limit and the later
    // steps work on a bounded text.
    if (tooLong(input)) throw FormatError(tooLongMessage());
    // The views in `uri` point into this string, so it must live as long as they are used.
    const QString trimmedText = text::trimmed(input);
    const UriParts uri = split(trimmedText);

    if (uri.scheme == u"otpauth-migration")
        throw FormatError(u"Eksport z Google Authenticator nie jest jeszcze obsługiwany"_s);
    if (uri.scheme != u"otpauth")
        throw FormatError(u"To nie jest kod QR uwierzytelniania (otpauth://)"_s);

    const QString host = uri.host.toString().toLower();
    OtpType type;
    if (host == u"totp")
        type = OtpType::totp;
    else if (host == u"hotp")
        type = OtpType::hotp;
    else
        throw FormatError(u"Nieobsługiwany typ kodu (tylko TOTP i HOTP)"_s);

    const QStringView path = uri.path.startsWith(u'/') ? uri.path.sliced(1) : uri.path;
    // In the path a '+' is an ordinary character, so "jan+otp" keeps it; in the query it means a
    // space.
    const QString label = text::trimmed(text::withoutInvisibleControls(decode(path, false)));
    QString prefix;
    QString accountName;
    // The label is already decoded, so "Acme%3Ajan" splits like "Acme:jan". Only the first colon
    // counts: "Acme:a:b" gives the name "a:b".
    if (const qsizetype colon = label.indexOf(u':'); colon >= 0) {
        prefix = text::trimmed(QStringView(label).first(colon));
        accountName = text::trimmed(QStringView(label).sliced(colon + 1));
    } else {
        accountName = label;
    }

    const QHash<QString, QString> table = parameters(uri.query);

    const std::optional<QString> secret = lookup(table, u"secret"_s);
    if (!secret || text::trimmed(*secret).isEmpty())
        throw FormatError(u"W kodzie brakuje klucza (secret)"_s);
    // Checked ahead of the decoding at the end, so a malformed key gets this message.
    if (!Base32::isValid(*secret)) throw FormatError(u"Klucz w kodzie jest niepoprawny"_s);

    const QString issuerParameter = text::trimmed(
        text::withoutInvisibleControls(lookup(table, u"issuer"_s).value_or(QString())));
    // The parameter wins over the label's prefix, and the length check below sees only the one
    // chosen.
    QString issuer = issuerParameter.isEmpty() ? prefix : issuerParameter;
    if (issuer.size() > OtpAccount::maxNameLength)
        throw FormatError(u"Nazwa serwisu w linku jest za długa (ponad 256 znaków)."_s);
    if (accountName.size() > OtpAccount::maxNameLength)
        throw FormatError(u"Nazwa konta w linku jest za długa (ponad 256 znaków)."_s);

    OtpAlgorithm algorithm = OtpAlgorithm::sha1;
    if (const std::optional<QString> name = lookup(table, u"algorithm"_s)) {
        const std::optional<OtpAlgorithm> found = otpAlgorithmFromName(*name);
        // A name that is present but unknown stops the import, whereas OtpAccount::fromJson falls
        // back to SHA1.
        if (!found) throw FormatError(u"Nieobsługiwany algorytm"_s);
        algorithm = *found;
    }

    // Only the syntax is settled here: "digits=9" passes and is then refused by the account's
    // constructor. The period is read for HOTP links too, so a malformed one fails there as well.
    const qint64 digits = _parseInt(lookup(table, u"digits"_s), 6, u"Niepoprawna liczba cyfr"_s);
    const qint64 period = _parseInt(lookup(table, u"period"_s), 30, u"Niepoprawny okres"_s);
    qint64 counter = 0;
    if (type == OtpType::hotp) {
        const std::optional<QString> value = lookup(table, u"counter"_s);
        // HOTP has no default for a missing counter. For TOTP the parameter is not looked at and
        // the counter stays 0.
        if (!value) throw FormatError(u"Kod HOTP wymaga licznika (counter)"_s);
        counter = _parseInt(value, 0, u"Niepoprawny licznik"_s);
    }

    // No creation time is passed, so the account is stamped with the moment of import.
    return OtpAccount(OtpAccount::newId(), std::move(issuer), std::move(accountName),
                      Base32::decode(*secret), type, algorithm, digits, period, counter);
}

} // namespace quenvo
