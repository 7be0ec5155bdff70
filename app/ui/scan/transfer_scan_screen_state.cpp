#include "scan/transfer_scan_screen_state.h"

using namespace Qt::StringLiterals;

namespace quenvo {

void TransferScanScreenState::setReceiver(TransferReceiveScreenState *receiver) {
    if (receiver == _receiver) return;
    _receiver = receiver;
    Q_EMIT changed();
}

QString TransferScanScreenState::progress() const {
    const std::optional<qint64> total = _receiver ? _receiver->collector().total() : std::nullopt;
    if (!total) return u"Skieruj aparat na kody QR pokazane na drugim urządzeniu."_s;
    return u"Odebrano "_s + QString::number(_receiver->collector().received()) + u" z "_s +
           QString::number(*total) + u" kodów"_s;
}

void TransferScanScreenState::onDetect(const QrScanner::Batch &batch) {
    if (!_receiver || _receiver->received()) return;
    for (const QrScanner::Code &code : batch) {
        if (!code) continue;
        if (_receiver->onFrame(*code)) {
            finish();
            return;
        }
    }
    Q_EMIT changed();
}

} // namespace quenvo
