#include "qr_frames.h"

#include "crypto.h"
#include "errors.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

// Plain decimal digits only; 18 of them always fit in 64 bits.
std::optional<qint64> parseNumber(QStringView text) {
    if (text.isEmpty() || text.size() > 18) return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

QStringList toQrFrames(QStringView sealed) {
    if (sealed.isEmpty()) return {};
    const QString setId = QString::fromLatin1(
        randomBytes(3).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const qsizetype count = (sealed.size() + qrFrames::chunkSize - 1) / qrFrames::chunkSize;
    const QString prefix = qrFrames::magic.toString() + u'|' + setId + u'|';
    const QString countText = QString::number(count);
    QStringList frames;
    frames.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        frames.append(prefix + QString::number(i + 1) + u'|' + countText + u'|' +
                      sealed.mid(i * qrFrames::chunkSize, qrFrames::chunkSize).toString());
    return frames;
}

bool isTransferFrame(QStringView text) {
    return text.size() > qrFrames::magic.size() && text.startsWith(qrFrames::magic) &&
           text[qrFrames::magic.size()] == u'|';
}

bool QrFrameCollector::add(QStringView frame) {
    const QList<QStringView> fields = frame.split(u'|');
    if (fields.size() != 5 || fields[0] != qrFrames::magic)
        throw FormatError(u"To nie jest kod QR przenoszenia Quenvo Auth"_s);
    const std::optional<qint64> index = parseNumber(fields[2]);
    const std::optional<qint64> count = parseNumber(fields[3]);
    if (!index || !count || *index < 1 || *count < *index)
        throw FormatError(u"Uszkodzony kod QR"_s);

    if (_setId && *_setId != fields[1]) _chunks.clear();
    _setId = fields[1].toString();
    _total = *count;
    const bool isNew = !_chunks.contains(*index);
    _chunks.insert(*index, fields[4].toString());
    return isNew;
}

bool QrFrameCollector::isComplete() const {
    // Indexes are distinct and at least 1, so holding `total` of them with `total` the
    // largest means holding exactly 1..total. A count that changed within a set can
    // otherwise match the number held while an index is missing.
    return _total && !_chunks.isEmpty() && _chunks.size() == *_total &&
           _chunks.lastKey() == *_total;
}

QString QrFrameCollector::assemble() const {
    if (!isComplete()) throw StateError(u"Brakuje kodów QR"_s);
    QString text;
    for (const QString &chunk : _chunks)
        text += chunk;
    return text;
}

} // namespace quenvo
