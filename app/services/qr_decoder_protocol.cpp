/*
 * Turns requests and replies into bytes and back, the two directions being read differently. A
 * request goes out as header() followed by its untouched payload, and readRequest() pulls it in
 * through a callback that delivers exactly the bytes asked for. A reply is built whole by
 * encode(), while takeReply() works on a buffer that may hold part of a reply or several. Lengths
 * are checked against the limits before anything is allocated or waited for.
 */
#include "services/qr_decoder_protocol.h"

#include <QtEndian>

namespace quenvo::qr_decoder_protocol {

namespace {

template<typename Number> void append(QByteArray &out, Number value) {
    char bytes[sizeof(Number)];
    qToLittleEndian(value, bytes);
    out.append(bytes, qsizetype(sizeof bytes));
}

template<typename Number> std::optional<Number> readNumber(const ReadExactly &read) {
    char bytes[sizeof(Number)];
    if (!read(bytes, qint64(sizeof bytes))) return std::nullopt;
    return qFromLittleEndian<Number>(bytes);
}

// The size is checked before the allocation; a size of 0 gives an empty array without calling
// `read`.
std::optional<QByteArray> readPayload(const ReadExactly &read, qint64 size) {
    if (size < 0 || size > maxPayload) return std::nullopt;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (size > 0 && !read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

} // namespace

QByteArray header(const Request &request) {
    QByteArray out;
    out.append(char(request.kind));
    if (request.kind == Request::Kind::greyFrame) {
        // No length is sent for a frame: the reader expects width x height bytes, so the payload
        // must have just that size. 640 x 480 gives 'G', 80 02 00 00, E0 01 00 00.
        append(out, quint32(request.width));
        append(out, quint32(request.height));
    } else {
        append(out, quint64(request.bytes.size()));
    }
    return out;
}

QByteArray encode(const Reply &reply) {
    QByteArray out;
    out.append(char(reply.kind));
    if (reply.kind == Reply::Kind::text) {
        const QByteArray utf8 = reply.text.toUtf8();
        append(out, quint32(utf8.size()));
        out.append(utf8);
    }
    return out;
}

std::optional<Request> readRequest(const ReadExactly &read) {
    char kind = 0;
    if (!read(&kind, 1)) return std::nullopt;
    Request request;
    if (kind == char(Request::Kind::imageFile)) {
        const std::optional<quint64> size = readNumber<quint64>(read);
        // Compared while still unsigned, as a length of 2^63 or more would turn negative in
        // qint64.
        if (!size || *size > quint64(maxPayload)) return std::nullopt;
        std::optional<QByteArray> bytes = readPayload(read, qint64(*size));
        if (!bytes) return std::nullopt;
        request.bytes = std::move(*bytes);
        return request;
    }
    if (kind == char(Request::Kind::greyFrame)) {
        const std::optional<quint32> width = readNumber<quint32>(read);
        const std::optional<quint32> height = width ? readNumber<quint32>(read) : std::nullopt;
        // With each side at most 2^30 the product stays within 2^60 and both fit an int;
        // readPayload() then refuses a product above maxPayload, such as 40000 x 40000.
        if (!height || *width == 0 || *height == 0 || *width > quint32(maxPayload) ||
            *height > quint32(maxPayload))
            return std::nullopt;
        std::optional<QByteArray> bytes = readPayload(read, qint64(*width) * qint64(*height));
        if (!bytes) return std::nullopt;
        request.kind = Request::Kind::greyFrame;
        request.width = int(*width);
        request.height = int(*height);
        request.bytes = std::move(*bytes);
        return request;
    }
    return std::nullopt;
}

std::optional<Reply> takeReply(QByteArray &buffer, bool &malformed) {
    malformed = false;
    if (buffer.isEmpty()) return std::nullopt;
    const char kind = buffer.front();
    if (kind == char(Reply::Kind::noCode) || kind == char(Reply::Kind::failed)) {
        buffer.remove(0, 1);
        return Reply{Reply::Kind(kind), {}};
    }
    if (kind != char(Reply::Kind::text)) {
        malformed = true;
        return std::nullopt;
    }
    constexpr qsizetype header = 1 + sizeof(quint32);
    if (buffer.size() < header) return std::nullopt;
    const quint32 size = qFromLittleEndian<quint32>(buffer.constData() + 1);
    if (size > quint32(maxReplyText)) {
        malformed = true;
        return std::nullopt;
    }
    // The text "abc" needs 5 + 3 bytes: with 7 there the buffer stays as it is, and the next call
    // starts again from the kind byte.
    if (buffer.size() < header + qsizetype(size)) return std::nullopt;
    Reply reply{Reply::Kind::text, QString::fromUtf8(buffer.constData() + header, qsizetype(size))};
    buffer.remove(0, header + qsizetype(size));
    return reply;
}

} // namespace quenvo::qr_decoder_protocol
