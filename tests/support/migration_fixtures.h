#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace quenvo::test::migration {

// Writes export codes as the format describes them: a MigrationPayload message (repeated
// OtpParameters 1, version 2, batch_size 3, batch_index 4, batch_id 5) with OtpParameters
// (secret 1, name 2, issuer 3, algorithm 4, digits 5, type 6, counter 7) in the protocol-buffer
// wire format, Base64 in the data parameter of otpauth-migration://offline.

// Algorithm: 1 SHA1, 2 SHA256, 3 SHA512, 4 MD5. Digits: 1 six, 2 eight. Type: 1 HOTP, 2 TOTP.
struct Entry {
    QByteArray secret;
    QString name;
    QString issuer;
    quint64 algorithm = 1;
    quint64 digits = 1;
    quint64 type = 2;
    qint64 counter = 0;
};

inline QByteArray varint(quint64 value) {
    QByteArray out;
    do {
        const auto low = static_cast<char>(value & 0x7f);
        value >>= 7;
        out.append(value ? char(low | 0x80) : low);
    } while (value);
    return out;
}

inline QByteArray key(quint64 field, quint64 wireType) {
    return varint(field << 3 | wireType);
}

inline QByteArray varintField(quint64 field, quint64 value) {
    return key(field, 0) + varint(value);
}

inline QByteArray bytesField(quint64 field, const QByteArray &bytes) {
    return key(field, 2) + varint(quint64(bytes.size())) + bytes;
}

inline QByteArray parameters(const Entry &entry) {
    QByteArray out = bytesField(1, entry.secret);
    if (!entry.name.isEmpty()) out += bytesField(2, entry.name.toUtf8());
    if (!entry.issuer.isEmpty()) out += bytesField(3, entry.issuer.toUtf8());
    out +=
        varintField(4, entry.algorithm) + varintField(5, entry.digits) + varintField(6, entry.type);
    if (entry.counter != 0) out += varintField(7, quint64(entry.counter));
    return out;
}

// int32 values are written as the wire format writes them: negative ones sign-extended.
inline QByteArray message(const QList<Entry> &entries, qint32 batchSize = 1, qint32 batchIndex = 0,
                          qint32 batchId = 0) {
    QByteArray out;
    for (const Entry &entry : entries)
        out += bytesField(1, parameters(entry));
    out += varintField(2, 1);
    out += varintField(3, quint64(qint64(batchSize)));
    out += varintField(4, quint64(qint64(batchIndex)));
    out += varintField(5, quint64(qint64(batchId)));
    return out;
}

inline QString link(const QByteArray &message) {
    const QByteArray data = message.toBase64();
    return QStringLiteral("otpauth-migration://offline?data=") +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(data)));
}

inline QString link(const QList<Entry> &entries, qint32 batchSize = 1, qint32 batchIndex = 0,
                    qint32 batchId = 0) {
    return link(message(entries, batchSize, batchIndex, batchId));
}

} // namespace quenvo::test::migration
