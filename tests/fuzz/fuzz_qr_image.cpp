#include "fuzz_support.h"
#include "services/qr_image_decoder.h"

#include <QCoreApplication>

using namespace quenvo;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Image format plug-ins are found through the application object.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    (void)decodeQrFromImage(fuzz::bytes(data, size));
    return 0;
}
