#include "import/migration_payload.h"

#include "core/otp_account.h"
#include "core/text.h"

#include <QCryptographicHash>
#include <QStringDecoder>

#include <utility>
#include <variant>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

const QString damaged = u"Kod eksportu kont jest uszkodzony."_s;

[[noreturn]] void refuse(const QString &sentence = damaged) {
    throw FormatError(sentence);
}

// The values are the low three bits of a tag, so tag() can cast them directly. Types 3 and 4, the
// groups, have no enumerator.
enum class WireType { varint = 0, fixed64 = 1, bytes = 2, fixed32 = 5 };

// The protocol-buffer wire format, read with every length checked against what is left.
class WireReader {
public:
    // Only a view is kept: the bytes must outlive the reader and the pieces bytes() returns.
    explicit WireReader(QByteArrayView data)
        : _data(data) {}

    bool atEnd() const { return _position == _data.size(); }

    quint64 varint() {
        quint64 value = 0;
        // Seven bits a byte, lowest group first: 0xAC 0x02 gives 44 + (2 << 7) = 300. A set top
        // bit means that another byte follows.
        for (int shift = 0; shift < 64; shift += 7) {
            if (atEnd()) refuse();
            const auto byte = static_cast<quint8>(_data[_position++]);
            // The tenth byte holds the top bit alone.
            if (shift == 63 && byte > 1) refuse();
            value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return value;
        }
        // The tenth byte is either refused or ends the number, so the loop does not run out; this
        // line closes the path for the compiler.
        refuse();
    }

    QByteArrayView bytes() {
        const quint64 length = varint();
        // Compared as unsigned before the cast: a length above the qsizetype range would turn
        // negative and slip past a signed comparison.
        if (length > quint64(_data.size() - _position)) refuse();
        const QByteArrayView piece = _data.sliced(_position, qsizetype(length));
        _position += qsizetype(length);
        return piece;
    }

    // The next field's number and wire type; groups and unknown types are refused.
    std::pair<quint64, WireType> tag() {
        // The key packs the field number above the three type bits: 0x0A is field 1 of type 2,
        // bytes. Field numbers run from 1 to 2^29 - 1.
        const quint64 key = varint();
        const quint64 field = key >> 3;
        const auto type = static_cast<int>(key & 7);
        if (field == 0 || field > (quint64(1) << 29) - 1) refuse();
        if (type != 0 && type != 1 && type != 2 && type != 5) refuse();
        return {field, static_cast<WireType>(type)};
    }

    // A field's value of the type the format gives it; another type is damage.
    quint64 varintOf(WireType type) {
        if (type != WireType::varint) refuse();
        return varint();
    }
    QByteArrayView bytesOf(WireType type) {
        if (type != WireType::bytes) refuse();
        return bytes();
    }

    // Unknown fields are passed over, so that a message with additional fields still reads, but
    // their lengths are checked like those of known ones.
    void skip(WireType type) {
        switch (type) {
        case WireType::varint:
            varint();
            return;
        case WireType::bytes:
            bytes();
            return;
        case WireType::fixed64:
        case WireType::fixed32: {
            const qsizetype width = type == WireType::fixed64 ? 8 : 4;
            if (_data.size() - _position < width) refuse();
            _position += width;
            return;
        }
        }
    }

private:
    QByteArrayView _data;
    // Stays between 0 and the size of _data, so the remaining length is never negative: each read
    // checks before it advances.
    qsizetype _position = 0;
};

QString utf8(QByteArrayView bytes) {
    // Stateless makes a sequence cut off at the end an error instead of state kept for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is turned into a string, so this must come before
    // hasError().
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) refuse();
    return text::trimmed(text::withoutInvisibleControls(text));
}

// An int32 field: negative values travel as ten bytes, sign-extended.
qint64 int32Of(quint64 value) {
    // Only the low 32 bits count: -1 travels as 2^64 - 1, whose low half 0xFFFFFFFF is read as -1.
    return static_cast<qint32>(static_cast<quint32>(value));
}

// One entry as the message writes it. algorithm, digits and type hold the format's enumeration
// numbers, not usable values: digits 2 stands for 8 digits. A field that is absent keeps its 0 or
// stays empty, and accountOf() decides what that means.
struct Parameters {
    QByteArray secret;
    QString name;
    QString issuer;
    quint64 algorithm = 0;
    quint64 digits = 0;
    quint64 type = 0;
    qint64 counter = 0;
};

Parameters readParameters(QByteArrayView message) {
    Parameters parameters;
    WireReader reader(message);
    // Fields may come in any order, and of a repeated one the last value wins.
    while (!reader.atEnd()) {
        const auto [field, type] = reader.tag();
        switch (field) {
        case 1:
            parameters.secret = reader.bytesOf(type).toByteArray();
            break;
        case 2:
            parameters.name = utf8(reader.bytesOf(type));
            break;
        case 3:
            parameters.issuer = utf8(reader.bytesOf(type));
            break;
        case 4:
            parameters.algorithm = reader.varintOf(type);
            break;
        case 5:
            parameters.digits = reader.varintOf(type);
            break;
        case 6:
            parameters.type = reader.varintOf(type);
            break;
        case 7:
            // A 64-bit field, so all bits are kept, unlike in int32Of(); a set top bit gives a
            // negative counter.
            parameters.counter = static_cast<qint64>(reader.varintOf(type));
            break;
        default:
            reader.skip(type);
        }
    }
    return parameters;
}

// The issuer, and the name without the "Issuer:" that the export may put before it.
std::pair<QString, QString> issuerAndName(const Parameters &parameters) {
    const QString &name = parameters.name;
    // Only the first colon splits. With no issuer, "Example: anna" gives "Example" and "anna";
    // with issuer "Example" the result is the same. With issuer "Other" the prefix does not match,
    // so the name stays whole. The comparison is case-sensitive.
    const qsizetype colon = name.indexOf(u':');
    if (colon < 0) return {parameters.issuer, name};
    const QString prefix = text::trimmed(QStringView(name).first(colon));
    const QString rest = text::trimmed(QStringView(name).sliced(colon + 1));
    if (parameters.issuer.isEmpty()) return {prefix, rest};
    if (prefix == parameters.issuer) return {parameters.issuer, rest};
    return {parameters.issuer, name};
}

// Empty when both parts are, which decodePayload() tests before it quotes the result.
QString shownAs(const QString &issuer, const QString &name) {
    if (issuer.isEmpty()) return name;
    if (name.isEmpty()) return issuer;
    return issuer + u" ("_s + name + u")"_s;
}

// The account, or why it cannot be one here.
std::variant<OtpAccount, QString> accountOf(const Parameters &parameters, const QString &issuer,
                                            const QString &name) {
    OtpAlgorithm algorithm = OtpAlgorithm::sha1;
    // 0, the value of an absent field, is taken as SHA1, and below as 6 digits.
    switch (parameters.algorithm) {
    case 0:
    case 1:
        break;
    case 2:
        algorithm = OtpAlgorithm::sha256;
        break;
    case 3:
        algorithm = OtpAlgorithm::sha512;
        break;
    case 4:
        return u"Algorytm MD5 nie jest obsługiwany."_s;
    default:
        return u"Nieobsługiwany algorytm."_s;
    }
    qint64 digits = 6;
    switch (parameters.digits) {
    case 0:
    case 1:
        break;
    case 2:
        digits = 8;
        break;
    default:
        return u"Nieobsługiwana liczba cyfr."_s;
    }
    OtpType type = OtpType::totp;
    // Unlike the algorithm and the digits, an absent type has no default: 0 ends in the refusal
    // below.
    switch (parameters.type) {
    case 1:
        type = OtpType::hotp;
        break;
    case 2:
        break;
    default:
        return u"Nieobsługiwany typ kodu (tylko TOTP i HOTP)."_s;
    }
    if (issuer.size() > OtpAccount::maxNameLength || name.size() > OtpAccount::maxNameLength)
        return u"Nazwa jest za długa (ponad 256 znaków)."_s;
    const qint64 counter = type == OtpType::hotp ? parameters.counter : 0;
    try {
        // The period is fixed at 30 s, because the entry has no field for it.
        return OtpAccount(OtpAccount::newId(), issuer, name, parameters.secret, type, algorithm,
                          digits, 30, counter);
    } catch (const FormatError &error) {
        return error.message();
    }
}

qint64 hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The data parameter's Base64 text: percent escapes undone, '+' kept (it is Base64's own).
std::optional<QByteArray> dataParameter(QStringView query) {
    std::optional<QByteArray> found;
    for (const QStringView piece : query.tokenize(u'&')) {
        // Split at the first '=' only, so Base64 padding at the end of the value is kept.
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0 || piece.first(equals).compare(u"data", Qt::CaseInsensitive) != 0) continue;
        const QStringView value = piece.sliced(equals + 1);
        QByteArray text;
        for (qsizetype i = 0; i < value.size(); ++i) {
            const char16_t c = value[i].unicode();
            if (c == u'%') {
                // Both digits must be there: "%2B" becomes '+', while "%2" at the end is refused.
                if (i + 2 >= value.size()) refuse();
                const qint64 high = hexValue(value[i + 1].unicode());
                const qint64 low = hexValue(value[i + 2].unicode());
                if (high < 0 || low < 0) refuse();
                text.append(char(high * 16 + low));
                i += 2;
            } else if (c < 0x80 && !text::isWhiteSpace(c)) {
                // Raw white space, as a line break in pasted text leaves it, is dropped; other
                // characters beyond ASCII are refused. An escaped blank such as %20 is appended,
                // and the strict Base64 decoding in parseLink() then refuses it.
                text.append(char(c));
            } else if (!text::isWhiteSpace(c)) {
                refuse();
            }
        }
        // Of several data parameters the last one wins.
        found = std::move(text);
    }
    return found;
}

} // namespace

// Looks at the scheme alone, after leading white space. A link accepted here can still be refused
// by parseLink(), which also wants "//", the host and the data.
bool migration::isMigrationLink(QStringView text) {
    qsizetype start = 0;
    while (start < text.size() && text::isWhiteSpace(text[start].unicode()))
        ++start;
    return text.sliced(start).startsWith(u"otpauth-migration:", Qt::CaseInsensitive);
}

MigrationPayload migration::parseLink(QStringView text) {
    // A UTF-16 unit takes at least one byte of UTF-8, so the cheap count of units rejects a huge
    // text before it is converted.
    if (text.size() > maxLinkBytes || text.toUtf8().size() > maxLinkBytes)
        refuse(u"Link eksportu jest za długi."_s);
    const QString link = text::trimmed(text);
    constexpr QStringView prefix = u"otpauth-migration://";
    if (!link.startsWith(prefix, Qt::CaseInsensitive))
        refuse(u"To nie jest link eksportu kont (otpauth-migration://)."_s);
    QStringView rest = QStringView(link).sliced(prefix.size());
    // The fragment goes first, so that a '?' inside it is not taken for the start of the query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) rest = rest.first(hash);
    const qsizetype question = rest.indexOf(u'?');
    const QStringView host = question >= 0 ? rest.first(question) : rest;
    if (host.compare(u"offline", Qt::CaseInsensitive) != 0 &&
        host.compare(u"offline/", Qt::CaseInsensitive) != 0)
        refuse(u"To nie jest link eksportu kont (otpauth-migration://)."_s);
    const std::optional<QByteArray> data =
        question >= 0 ? dataParameter(rest.sliced(question + 1)) : std::nullopt;
    if (!data || data->isEmpty()) refuse(u"W linku eksportu brakuje danych (data)."_s);
    // Either alphabet is accepted, but not a mix: one '-' or '_' selects the URL-safe one, in
    // which '+' and '/' are errors.
    const bool urlSafe = data->contains('-') || data->contains('_');
    const auto options = (urlSafe ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding) |
                         QByteArray::AbortOnBase64DecodingErrors;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(*data, options);
    if (!decoded) refuse();
    return decodePayload(*decoded);
}

MigrationPayload migration::decodePayload(QByteArrayView message) {
    MigrationPayload payload;
    QList<Parameters> entries;
    qint64 batchSize = 0;
    WireReader reader(message);
    while (!reader.atEnd()) {
        const auto [field, type] = reader.tag();
        switch (field) {
        case 1:
            // Entries are only collected here, since the batch fields may follow them; accounts
            // are made once the batch numbers have been checked.
            entries.append(readParameters(reader.bytesOf(type)));
            break;
        case 2:
            // The version: read for its type only.
            reader.varintOf(type);
            break;
        case 3:
            batchSize = int32Of(reader.varintOf(type));
            break;
        case 4:
            payload.batchIndex = int32Of(reader.varintOf(type));
            break;
        case 5:
            payload.batchId = int32Of(reader.varintOf(type));
            break;
        default:
            reader.skip(type);
        }
    }
    // An export of one code may leave its size out.
    payload.batchSize = batchSize == 0 ? 1 : batchSize;
    // The index counts from 0: a size of 3 allows 0, 1 and 2.
    if (payload.batchSize < 0 || payload.batchIndex < 0 || payload.batchIndex >= payload.batchSize)
        refuse();
    for (const Parameters &parameters : entries) {
        const auto [issuer, name] = issuerAndName(parameters);
        // Checked before accountOf(), so an entry without a key refuses the whole code even if its
        // type or algorithm would have had it skipped.
        if (parameters.secret.isEmpty()) {
            const QString shown = shownAs(issuer, name);
            if (shown.isEmpty()) refuse(u"Jedno z kont w eksporcie nie ma klucza."_s);
            refuse(u"Konto „"_s + text::isolated(shown) + u"” w eksporcie nie ma klucza."_s);
        }
        std::variant<OtpAccount, QString> account = accountOf(parameters, issuer, name);
        if (auto *made = std::get_if<OtpAccount>(&account))
            payload.entries.accounts.append(std::move(*made));
        else
            payload.entries.skipped.append({shownAs(issuer, name), std::get<QString>(account)});
    }
    // Taken over the raw message, so the same code read again gives the same digest, although its
    // accounts get new ids each time.
    payload.digest = QCryptographicHash::hash(message, QCryptographicHash::Sha256);
    return payload;
}

// Empty before the first code and once the set is complete, so add() can append it to its refusal
// only while codes are missing.
QString MigrationBatch::missingText() const {
    if (!started() || isComplete()) return {};
    return u"Brakuje jeszcze %1 z %2 kodów eksportu."_s.arg(missing()).arg(_total);
}

MigrationBatch::Added MigrationBatch::add(const MigrationPayload &payload) {
    // Id and size must both match for a code to belong to the set being collected.
    const bool sameSet = started() && payload.batchId == _id && payload.batchSize == _total;
    const auto seen = sameSet ? _digests.constFind(payload.batchIndex) : _digests.cend();
    // The same index with the same content is a repeat: it returns no accounts, so none is added
    // twice.
    if (seen != _digests.cend() && *seen == payload.digest) return {{}, true};
    // While codes are missing, a code of another set is refused, and so is a known index with
    // different content. This throws before anything is changed, so the codes collected so far
    // remain.
    if (started() && !isComplete() && (!sameSet || seen != _digests.cend()))
        refuse(u"Ten kod pochodzi z innego eksportu. "_s + missingText());
    // Reached with the first code, the next one of an open set, or a new one after a complete set;
    // only the second case keeps the digests. After 3 of 3 codes, one with another id starts a new
    // set.
    if (!sameSet || isComplete()) {
        _id = payload.batchId;
        _total = payload.batchSize;
        _digests.clear();
    }
    _digests.insert(payload.batchIndex, payload.digest);
    // Only this code's entries are returned; the batch itself keeps digests, so the caller has to
    // gather the accounts.
    return {payload.entries, false};
}

} // namespace quenvo
