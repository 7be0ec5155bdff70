/*
 * Feeds the input's lines to a QrFrameCollector and checks its state after each one, accepted or
 * refused. Assembly is tried every time, so both the incomplete and the complete state are
 * exercised.
 */
#include "core/errors.h"
#include "core/qr_frames.h"
#include "fuzz_support.h"

using namespace quenvo;

// One frame per line, fed to one collector in order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = fuzz::text(data, size);
    QrFrameCollector collector;
    // The frames are views into input, which must outlive the loop. Empty lines count: "a\n\nb"
    // gives three frames.
    for (const QStringView frame : QStringView(input).split(u'\n')) {
        const qsizetype before = collector.received();
        const auto setBefore = collector.setId();
        try {
            const bool added = collector.add(frame);
            fuzz::require(isTransferFrame(frame), "an accepted frame is a transfer frame");
            fuzz::require(!added || collector.received() >= 1, "an added frame is held");
        } catch (const FormatError &) {
            fuzz::require(collector.received() == before && collector.setId() == setBefore,
                          "a refused frame changes nothing");
        }
        fuzz::require(collector.received() == collector.chunks().size(), "received counts chunks");
        if (collector.isComplete()) {
            // Chunks of 5 and 3 characters must assemble to 8.
            qsizetype length = 0;
            for (const QString &chunk : collector.chunks())
                length += chunk.size();
            fuzz::require(collector.assemble().size() == length, "assembled from every chunk");
        } else {
            try {
                (void)collector.assemble();
                // require aborts instead of throwing, so the StateError catch cannot hide this
                // failure.
                fuzz::require(false, "an incomplete set does not assemble");
            } catch (const StateError &) {
            }
        }
    }
    return 0;
}
