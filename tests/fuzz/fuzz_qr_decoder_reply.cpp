#include "fuzz_support.h"
#include "services/qr_decoder_protocol.h"

#include <QList>

using namespace quenvo;
namespace protocol = quenvo::qr_decoder_protocol;

namespace {

struct Taken {
    QList<protocol::Reply> replies;
    bool malformed = false;
};

// What the application takes from the helper's output arriving in `pieces`.
Taken takeAll(const QList<QByteArray> &pieces) {
    Taken taken;
    QByteArray buffer;
    for (const QByteArray &piece : pieces) {
        buffer += piece;
        const qsizetype before = buffer.size();
        while (std::optional<protocol::Reply> reply = protocol::takeReply(buffer, taken.malformed))
            taken.replies.append(std::move(*reply));
        fuzz::require(buffer.size() <= before, "taking a reply never adds to the buffer");
        if (taken.malformed) return taken;
    }
    return taken;
}

} // namespace

// The helper's output as a compromised helper might write it: the first byte says where the
// rest is cut in two, as it may arrive over the pipe.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const QByteArray output = fuzz::bytes(data + 1, size - 1);
    const qsizetype cut = qsizetype(data[0]) % (output.size() + 1);
    const Taken whole = takeAll({output});
    const Taken split = takeAll({output.left(cut), output.mid(cut)});
    fuzz::require(whole.malformed == split.malformed, "where the output is cut changes nothing");
    fuzz::require(whole.replies.size() == split.replies.size(), "as many replies either way");
    for (qsizetype i = 0; i < whole.replies.size(); ++i) {
        fuzz::require(whole.replies[i].kind == split.replies[i].kind &&
                          whole.replies[i].text == split.replies[i].text,
                      "the same replies either way");
        fuzz::require(whole.replies[i].text.size() <= protocol::maxReplyText,
                      "no text longer than a code holds");
    }
    return 0;
}
