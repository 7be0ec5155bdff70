#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// What the application and the QR decoder's own process (quenvo_qr_decoder) say to each other
// over the helper's standard input and output. Numbers are little-endian.
//   request: 'F', 8-byte length, the bytes of an image file
//            'G', 4-byte width, 4-byte height, width x height grey levels (qrLuminance)
//   reply:   'T', 4-byte length, the text found, in UTF-8
//            'N' when no code was found
//            'E' when the decoder failed (out of memory)
// The helper answers each request in turn until its input ends.
namespace quenvo::qr_decoder_protocol {

struct Request {
    enum class Kind : char { imageFile = 'F', greyFrame = 'G' };
    Kind kind = Kind::imageFile;
    QByteArray bytes;
    int width = 0;
    int height = 0;
};

struct Reply {
    enum class Kind : char { text = 'T', noCode = 'N', failed = 'E' };
    Kind kind = Kind::noCode;
    QString text;
};

// Neither side accepts more in one message: above the largest image file the application
// reads and the largest grey frame decodeQrFromLuminance accepts.
inline constexpr qint64 maxPayload = qint64(1) << 30;
// A QR code holds at most 7,089 characters; the application accepts no longer reply, so that
// a helper gone wrong cannot make it hold much.
inline constexpr qint64 maxReplyText = qint64(64) * 1024;

// What comes before the request's bytes, which follow it unchanged (sent on their own, so
// that a large file is not copied).
QByteArray header(const Request &request);
QByteArray encode(const Reply &reply);

// Reads exactly `size` bytes into `into`; false at the end of the input or on an error.
using ReadExactly = std::function<bool(char *into, qint64 size)>;

// The next request; none at the end of the input or when what came is no request.
std::optional<Request> readRequest(const ReadExactly &read);

// The reply at the start of `buffer`, taken out of it; none while it is incomplete.
// `malformed` is set when the buffer starts with something that is no reply.
std::optional<Reply> takeReply(QByteArray &buffer, bool &malformed);

} // namespace quenvo::qr_decoder_protocol
