// quenvo_qr_decoder: finds QR codes in pictures for the application, in a process of its own
// that holds no secret and is limited in memory and time. Requests come on the standard input
// and replies go to the standard output (services/qr_decoder_protocol.h).
//   quenvo_qr_decoder [--memory-bytes N] [--cpu-seconds N]
// --memory-bytes limits the process's memory for its whole life, --cpu-seconds the processor
// time of each request.
#include "services/process_limits.h"
#include "services/qr_decoder_protocol.h"
#include "services/qr_image_decoder.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

using namespace quenvo;
namespace protocol = quenvo::qr_decoder_protocol;

namespace {

struct Limits {
    std::int64_t memoryBytes = 0;
    std::int64_t cpuSeconds = 0;
};

bool parseLimits(int argc, char **argv, Limits &limits) {
    for (int i = 1; i < argc; ++i) {
        const bool memory = std::strcmp(argv[i], "--memory-bytes") == 0;
        const bool cpu = std::strcmp(argv[i], "--cpu-seconds") == 0;
        if ((!memory && !cpu) || i + 1 == argc) return false;
        char *end = nullptr;
        const long long value = std::strtoll(argv[++i], &end, 10);
        if (*end != '\0' || value < 0) return false;
        (memory ? limits.memoryBytes : limits.cpuSeconds) = value;
    }
    return true;
}

bool readExactly(char *into, qint64 size) {
    while (size > 0) {
        const size_t got = std::fread(into, 1, size_t(size), stdin);
        if (got == 0) return false;
        into += got;
        size -= qint64(got);
    }
    return true;
}

protocol::Reply answer(const protocol::Request &request) {
    try {
        const std::optional<QString> text =
            request.kind == protocol::Request::Kind::greyFrame
                ? decodeQrFromLuminance(request.bytes, request.width, request.height)
                : decodeQrFromImage(request.bytes);
        if (text) return {protocol::Reply::Kind::text, *text};
        return {protocol::Reply::Kind::noCode, {}};
    } catch (const std::exception &) {
        // Out of memory, mostly; the limit is what makes it likely.
        return {protocol::Reply::Kind::failed, {}};
    }
}

} // namespace

int main(int argc, char **argv) {
    Limits limits;
    if (!parseLimits(argc, argv, limits)) {
        std::fputs("usage: quenvo_qr_decoder [--memory-bytes N] [--cpu-seconds N]\n", stderr);
        return 2;
    }
    // Before a byte of the picture is read.
    if (!limitThisProcess(limits.memoryBytes)) {
        std::fputs("quenvo_qr_decoder: the system refused the limits\n", stderr);
        return 3;
    }
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Image format plug-ins are found through the application object.
    const QCoreApplication app(argc, argv);

    // Qt converts a large image on the threads of its global pool and waits for them forever
    // when one cannot be started, as near the memory limit. Decoding on the pool's only
    // thread, started before any picture takes room, makes it convert there instead.
    QThreadPool &pool = *QThreadPool::globalInstance();
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);

    while (const std::optional<protocol::Request> request = protocol::readRequest(readExactly)) {
        if (limits.cpuSeconds > 0 && !limitProcessorTimeFromNow(limits.cpuSeconds)) return 3;
        protocol::Reply answered;
        pool.start([&answered, &request] { answered = answer(*request); });
        pool.waitForDone();
        const QByteArray reply = protocol::encode(answered);
        if (std::fwrite(reply.constData(), 1, size_t(reply.size()), stdout) !=
                size_t(reply.size()) ||
            std::fflush(stdout) != 0)
            return 4;
    }
    // The end of the input, or something that is no request.
    return std::feof(stdin) ? 0 : 2;
}
