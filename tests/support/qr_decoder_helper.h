#pragma once

#include "services/qr_decoder_process.h"

#include <QString>

namespace quenvo::test {

// Makes QrDecoderProcess start the helper of this build, which is not beside the test. The
// test's target names it with quenvo_use_qr_decoder().
inline void useBuiltQrDecoder() {
    QrDecoderProcess::setHelperPath(QString::fromUtf8(QUENVO_QR_DECODER_HELPER));
}

} // namespace quenvo::test
