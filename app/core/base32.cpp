/*
 * Converts between bytes and Base32 text by moving bits through a small buffer, 8 on one side and
 * 5 on the other. Decoding from UTF-16 first normalizes and validates the whole text, then
 * converts it. Decoding from UTF-8 does all of this in one pass through a table, and hands the
 * whole text to the UTF-16 path at the first non-ASCII byte. Temporary copies of the text are
 * wiped on success and on failure.
 */
#include "base32.h"

#include "crypto.h"
#include "errors.h"
#include "text.h"

#include <array>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

constexpr char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

constexpr int valueOf(char16_t c) noexcept {
    // Knows upper case only, so callers must fold the case first. 'A' gives 0, '2' gives 26 and
    // '7' gives 31.
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'2' && c <= u'7') return c - u'2' + 26;
    return -1;
}

bool isValidNormalized(QStringView text) noexcept {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (valueOf(c.unicode()) < 0) return false;
    }
    const auto rest = text.size() % 8;
    // Lengths no encoder produces: 3 characters hold 15 bits, enough for one byte, yet one byte
    // needs only 2 characters. Likewise 1 character is less than a byte, and 6 carry no more whole
    // bytes than 5.
    return rest != 1 && rest != 3 && rest != 6;
}

// What each ASCII byte is to the reader of a Base32 text: a value, one to skip, or invalid.
constexpr int skipped = -2;
constexpr std::array<int, 128> asciiValues = [] {
    std::array<int, 128> values{};
    for (std::size_t c = 0; c < values.size(); ++c) {
        const auto u = static_cast<char16_t>(c);
        const char16_t upper = u >= u'a' && u <= u'z' ? char16_t(u - u'a' + u'A') : u;
        values[c] = text::isWhiteSpace(u) || u == u'-' || u == u'=' ? skipped : valueOf(upper);
    }
    return values;
}();

} // namespace

QString Base32::normalize(QStringView text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!text::isWhiteSpace(u) && u != u'-' && u != u'=') kept.append(c);
    }
    return std::move(kept).toUpper();
}

bool Base32::isValid(QStringView text) {
    return isValidNormalized(normalize(text));
}

QString Base32::encode(QByteArrayView bytes) {
    QString out;
    // Rounded up: 1 byte gives (8 + 4) / 5 = 2 characters.
    out.reserve((bytes.size() * 8 + 4) / 5);
    unsigned buffer = 0;
    int pending = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | static_cast<unsigned char>(byte);
        pending += 8;
        while (pending >= 5) {
            pending -= 5;
            // For the byte 0x66, 0x66 >> 3 is 12, 'M', and 3 bits stay pending. Bits already
            // written remain above them in the buffer; the mask removes them.
            out.append(QChar(alphabet[(buffer >> pending) & 0x1F]));
        }
    }
    // The last bits are filled with zeros on the right: the 3 left of 0x66 become 11000, 24, 'Y'.
    if (pending > 0) out.append(QChar(alphabet[(buffer << (5 - pending)) & 0x1F]));
    return out;
}

QByteArray Base32::decode(QStringView text) {
    // The secret's text once more: wiped like the caller's.
    QString normalized = normalize(text);
    if (!isValidNormalized(normalized)) {
        crypto::wipe(normalized);
        throw FormatError(u"Niepoprawny klucz (Base32)"_s);
    }
    QByteArray out;
    out.reserve(normalized.size() * 5 / 8);
    unsigned buffer = 0;
    int pending = 0;
    for (const QChar c : normalized) {
        // "MY" gives 12 << 5 | 24 = 408 with 10 bits pending; 408 >> 2 is 0x66 again. The 2 bits
        // left at the end are dropped.
        buffer = (buffer << 5) | static_cast<unsigned>(valueOf(c.unicode()));
        pending += 5;
        if (pending >= 8) {
            pending -= 8;
            out.append(static_cast<char>((buffer >> pending) & 0xFF));
        }
    }
    crypto::wipe(normalized);
    return out;
}

QByteArray Base32::decodeUtf8(std::string_view text) {
    // An upper bound, since separators count here too.
    QByteArray out(qsizetype(text.size() * 5 / 8), Qt::Uninitialized);
    auto *written = reinterpret_cast<unsigned char *>(out.data());
    unsigned buffer = 0;
    int pending = 0;
    qsizetype count = 0;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= asciiValues.size()) {
            // Unicode white space, and letters that upper-case into the alphabet.
            crypto::wipe(out);
            QString wide = QString::fromUtf8(text.data(), qsizetype(text.size()));
            try {
                out = decode(wide);
            } catch (...) {
                crypto::wipe(wide);
                throw;
            }
            crypto::wipe(wide);
            return out;
        }
        const int value = asciiValues[c];
        if (value == skipped) continue;
        if (value < 0) {
            crypto::wipe(out);
            throw FormatError(u"Niepoprawny klucz (Base32)"_s);
        }
        // Separators must not count towards the length rule below.
        ++count;
        buffer = (buffer << 5) | static_cast<unsigned>(value);
        pending += 5;
        if (pending >= 8) {
            pending -= 8;
            *written++ = static_cast<unsigned char>((buffer >> pending) & 0xFF);
        }
    }
    const auto rest = count % 8;
    if (count == 0 || rest == 1 || rest == 3 || rest == 6) {
        crypto::wipe(out);
        throw FormatError(u"Niepoprawny klucz (Base32)"_s);
    }
    // Characters skipped above leave room at the end.
    out.truncate(written - reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

} // namespace quenvo
