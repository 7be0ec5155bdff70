#pragma once

#include "scan/camera_screen_state.h"
#include "transfer/transfer_receive_screen_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quenvo {

// The camera for the transfer receive screen: every code it reads goes to the receiving
// screen as a frame, the count of frames received shows live, and the page closes once the
// set is complete, leaving the receiving screen at its code view.
class TransferScanScreenState : public CameraScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        quenvo::TransferReceiveScreenState *receiver READ receiver WRITE setReceiver NOTIFY changed)
    Q_PROPERTY(QString progress READ progress NOTIFY changed)

public:
    using CameraScreenState::CameraScreenState;

    TransferReceiveScreenState *receiver() const { return _receiver; }
    void setReceiver(TransferReceiveScreenState *receiver);
    // "Odebrano N z M kodów" once a frame of a set was read, a hint before.
    QString progress() const;

    void onDetect(const QrScanner::Batch &batch) override;

private:
    QPointer<TransferReceiveScreenState> _receiver;
};

} // namespace quenvo
