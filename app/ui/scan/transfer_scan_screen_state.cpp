/*
 * Hands each text the camera reads to the receiving screen and closes when that screen reports, by
 * returning true from onFrame, that it needs no more. The count shown is read from the receiver's
 * collector each time, so nothing is stored here.
 */
#include "scan/transfer_scan_screen_state.h"

using namespace Qt::StringLiterals;

namespace quenvo {

void TransferScanScreenState::setReceiver(TransferReceiveScreenState *receiver) {
    if (receiver == _receiver) return;
    _receiver = receiver;
    Q_EMIT changed();
}

QString TransferScanScreenState::progress() const {
    const TransferReceiveScreenState *receiver = _receiver.data();
    const QrFrameCollector *collector = receiver ? &receiver->collector() : nullptr;
    const std::optional<qint64> total = collector ? collector->total() : std::nullopt;
    if (!collector || !total) return u"Skieruj aparat na kody QR pokazane na drugim urządzeniu."_s;
    return u"Odebrano "_s + QString::number(collector->received()) + u" z "_s +
           QString::number(*total) + u" kodów"_s;
}

void TransferScanScreenState::onDetect(const QrScanner::Batch &batch) {
    TransferReceiveScreenState *receiver = _receiver.data();
    if (!receiver || receiver->received()) return;
    for (const QrScanner::Code &code : batch) {
        if (code && receiver->onFrame(*code)) {
            finish();
            return;
        }
    }
    // The collector may have counted a new frame, so views must read `progress` again.
    Q_EMIT changed();
}

} // namespace quenvo
