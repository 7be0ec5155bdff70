/*
 * Finds and reads otpauth links in a text, one a line. The recogniser and the reader share the
 * line splitter, the trimming and the prefix tests, but the recogniser stops at the first link and
 * forgives bad encoding, while the reader goes through the whole text and refuses it. A link that
 * cannot be read becomes a skipped entry, so the accounts around it still come through.
 */
#include "import/otpauth_list.h"

#include "core/errors.h"
#include "core/otp_auth_uri.h"
#include "core/text.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

bool startsWithScheme(QStringView line, QStringView scheme) {
    return line.startsWith(scheme, Qt::CaseInsensitive);
}

bool isMigrationLink(QStringView line) {
    return startsWithScheme(line, u"otpauth-migration:");
}

// Neither prefix covers the other, as the colon follows "otpauth" directly in one of them.
bool isLink(QStringView line) {
    return startsWithScheme(line, u"otpauth:") || isMigrationLink(line);
}

// The parser's messages are sentences without a closing full stop.
QString sentence(const QString &message) {
    if (message.endsWith(u'.') || message.endsWith(u'!') || message.endsWith(u'?')) return message;
    return message + u'.';
}

// Lines split at \n, \r\n and \r.
QList<QStringView> lines(QStringView text) {
    // The views point into `text`, which has to outlive them. "a\r\nb\n" gives "a", "b" and a last
    // empty line.
    QList<QStringView> result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r') continue;
        result.append(text.sliced(start, i - start));
        // Without this step a \r\n would count as two breaks and upset the line numbers.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    result.append(text.sliced(start));
    return result;
}

} // namespace

bool looksLikeOtpauthList(QByteArrayView file) {
    // Decoded leniently: only the start of each line matters here.
    const QString text = QString::fromUtf8(file);
    for (const QStringView line : lines(text))
        if (isLink(text::trimmed(line))) return true;
    return false;
}

ImportedAccounts readOtpauthList(QByteArrayView file) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString runs the decoder, so hasError() has to come after it. Being
    // stateless, the decoder also reports a sequence cut off at the end.
    const QString text = utf8.decode(file);
    if (utf8.hasError()) throw FormatError(u"Plik z linkami nie jest tekstem w kodowaniu UTF-8."_s);

    ImportedAccounts result;
    qsizetype number = 0;
    for (const QStringView raw : lines(text)) {
        // Counted before blank lines are dropped, so the number is the line's place in the file.
        ++number;
        const QString line = text::trimmed(raw);
        if (line.isEmpty()) continue;
        const QString name = u"Wiersz %1"_s.arg(number);
        if (isMigrationLink(line)) {
            result.skipped.append(
                {name, u"To link eksportu z Google Authenticator (otpauth-migration://): "
                       u"zaimportuj go osobno jako kod migracji."_s});
            continue;
        }
        try {
            result.accounts.append(OtpAuthUri::parse(line));
        } catch (const FormatError &error) {
            result.skipped.append({name, sentence(error.message())});
        }
    }
    return result;
}

} // namespace quenvo
