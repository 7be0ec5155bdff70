/*
 * Turns the raw fields of one export entry into an account or a skipped entry, and offers strict
 * readers for JSON values. add() cleans the names, then judges type, secret and the remaining
 * limits in that order: what cannot be shown lands in `skipped` with a Polish reason, while a bad
 * secret throws FormatError. Shape's readers report a mismatch through fail(), which throws the
 * one sentence the object was built with.
 */
#include "import/export_entry.h"

#include "core/base32.h"
#include "core/errors.h"
#include "core/otp_types.h"
#include "core/text.h"

using namespace Qt::StringLiterals;

namespace quenvo::exportEntry {
namespace {

// A text of the file within a sentence, without controls that could reorder the sentence.
QString quoted(const QString &text) {
    return u"„"_s + text::withoutInvisibleControls(text) + u"”"_s;
}

// An empty type is reported as missing; an unknown one is cut to 40 characters before it is
// quoted.
QString skippedType(const QString &type) {
    if (type == u"steam") return u"Kody Steam nie są obsługiwane."_s;
    if (type == u"yandex") return u"Kody Yandex nie są obsługiwane."_s;
    if (type == u"motp") return u"Kody mOTP nie są obsługiwane."_s;
    if (type.isEmpty()) return u"W pliku brakuje typu kodu (obsługiwane są tylko TOTP i HOTP)."_s;
    return u"Typ kodu "_s + quoted(type.left(40)) + u" nie jest obsługiwany (tylko TOTP i HOTP)."_s;
}

// The reason the entry cannot be shown, none when it can.
std::optional<QString> unsupported(const Fields &fields, OtpType type, const QString &issuer,
                                   const QString &name) {
    if (fields.algorithm && !otpAlgorithmFromName(*fields.algorithm))
        return u"Algorytm "_s + quoted(fields.algorithm->left(40)) +
               u" nie jest obsługiwany (tylko SHA1, SHA256 i SHA512)."_s;
    const qint64 digits = fields.digits.value_or(6);
    if (digits < 6 || digits > 8)
        return u"Liczba cyfr (%1) nie jest obsługiwana: kod musi mieć od 6 do 8 cyfr."_s.arg(
            digits);
    // Only the value the type uses is judged: a HOTP entry with period 0 passes, and so does a
    // TOTP entry without a counter. A missing period counts as 30 s, but a missing counter has no
    // default.
    if (type == OtpType::totp) {
        const qint64 period = fields.period.value_or(30);
        if (period < 1 || period > 300)
            return u"Okres %1 s nie jest obsługiwany: musi wynosić od 1 do 300 sekund."_s.arg(
                period);
    } else {
        if (!fields.counter) return u"W pliku brakuje licznika (counter) tego kodu HOTP."_s;
        if (*fields.counter < 0) return u"Licznik (%1) nie może być ujemny."_s.arg(*fields.counter);
    }
    if (issuer.size() > OtpAccount::maxNameLength)
        return u"Nazwa serwisu jest za długa (ponad 256 znaków)."_s;
    if (name.size() > OtpAccount::maxNameLength)
        return u"Nazwa konta jest za długa (ponad 256 znaków)."_s;
    return std::nullopt;
}

bool isHexDigit(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

QString cleanName(QStringView name) {
    // Controls go first, so that blanks they enclosed at the ends are trimmed as well.
    return text::trimmed(text::withoutInvisibleControls(name));
}

QString title(const QString &issuer, const QString &name) {
    QString shown;
    if (!issuer.isEmpty() && !name.isEmpty())
        shown = issuer + u" ("_s + name + u')';
    else if (!issuer.isEmpty())
        shown = issuer;
    else if (!name.isEmpty())
        shown = name;
    else
        return u"Bez nazwy"_s;
    // A name far longer than any shown is cut; its reason says why it was skipped.
    constexpr qsizetype longest = 2 * OtpAccount::maxNameLength;
    // The ellipsis comes on top, so a cut title has longest + 1 UTF-16 units.
    if (shown.size() > longest) shown = shown.left(longest) + u'…';
    return shown;
}

void add(ImportedAccounts &into, const Fields &fields) {
    const QString issuer = cleanName(fields.issuer);
    const QString name = cleanName(fields.name);
    const QString shown = title(issuer, name);

    std::optional<OtpType> type;
    if (fields.type == u"totp")
        type = OtpType::totp;
    else if (fields.type == u"hotp")
        type = OtpType::hotp;
    // The type is judged before the secret, so an entry of another type is skipped even when its
    // secret is absent or not Base32.
    if (!type) {
        into.skipped.append({shown, skippedType(fields.type)});
        return;
    }

    // This comes before unsupported(): a TOTP entry with 9 digits and no secret throws instead of
    // being skipped.
    if (!fields.secret || text::trimmed(*fields.secret).isEmpty())
        throw FormatError(u"W pliku brakuje klucza konta "_s + quoted(shown) + u'.');
    if (!Base32::isValid(*fields.secret))
        throw FormatError(u"Klucz konta "_s + quoted(shown) +
                          u" w pliku jest niepoprawny (Base32)."_s);

    if (const std::optional<QString> reason = unsupported(fields, *type, issuer, name)) {
        into.skipped.append({shown, *reason});
        return;
    }

    // unsupported() has already turned away an unknown algorithm and a HOTP entry without a
    // counter, so the dereferences here and below find a value.
    const OtpAlgorithm algorithm =
        fields.algorithm ? *otpAlgorithmFromName(*fields.algorithm) : OtpAlgorithm::sha1;
    // Codes of the other type do not depend on these; the export's values are not read.
    const qint64 period = *type == OtpType::totp ? fields.period.value_or(30) : 30;
    const qint64 counter = *type == OtpType::hotp ? *fields.counter : 0;
    QByteArray secret = Base32::decode(*fields.secret);
    into.accounts.append(OtpAccount(OtpAccount::newId(), issuer, name, secret, *type, algorithm,
                                    fields.digits.value_or(6), period, counter));
    crypto::wipe(secret);
}

void Shape::fail() const {
    throw FormatError(_damaged);
}

Json Shape::parse(QByteArrayView text) const {
    std::optional<Json> parsed = json::parse(text);
    if (!parsed) fail();
    return std::move(*parsed);
}

const Json &Shape::object(const Json &value) const {
    if (!value.is_object()) fail();
    return value;
}

const Json &Shape::array(const Json &value) const {
    if (!value.is_array()) fail();
    return value;
}

const Json &Shape::member(const Json &object, std::string_view key) const {
    // object() throws for any other JSON type before the key is looked up. The reference returned
    // points into the caller's value and must not outlive it.
    const auto it = this->object(object).find(key);
    if (it == object.end() || it->is_null()) fail();
    return *it;
}

std::optional<QString> Shape::string(const Json &object, std::string_view key) const {
    const auto it = this->object(object).find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    // Absent and null are allowed, but a value of another type, such as a number, is damage.
    if (!it->is_string()) fail();
    return json::fromUtf8(it->get_ref<const std::string &>());
}

std::optional<qint64> Shape::integer(const Json &object, std::string_view key) const {
    const auto it = this->object(object).find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    const std::optional<qint64> value = json::asInt64(*it);
    // A value that asInt64() cannot give is damage, not an absent key.
    if (!value) fail();
    return value;
}

QString Shape::requiredString(const Json &object, std::string_view key) const {
    std::optional<QString> value = string(object, key);
    if (!value) fail();
    return std::move(*value);
}

QByteArray Shape::hex(const Json &object, std::string_view key, qsizetype size) const {
    const Json &value = member(object, key);
    if (!value.is_string()) fail();
    const auto &text = value.get_ref<const std::string &>();
    // Two digits make a byte: size 12 asks for 24 characters. A negative size leaves the length
    // open, so an empty text then gives an empty array.
    if (text.size() % 2 != 0 || (size >= 0 && text.size() != std::size_t(size) * 2)) fail();
    // fromHex() skips characters that are not hex digits, which would shorten the result
    // unnoticed, so they are refused first.
    for (const char c : text)
        if (!isHexDigit(c)) fail();
    return QByteArray::fromHex(QByteArrayView(text.data(), qsizetype(text.size())).toByteArray());
}

QByteArray Shape::base64(QByteArrayView text) const {
    // Without the abort option Qt passes over invalid characters and still returns data.
    auto decoded =
        QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) fail();
    return std::move(*decoded);
}

} // namespace quenvo::exportEntry
