#pragma once

#include "scan/camera_screen_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quenvo {

// Shows the camera's picture until it sees a QR code with an authenticator link, then closes
// with the code's text, untrimmed. Codes of other kinds are announced once per new text.
// Leaving the screen closes it without a result.
class ScanQrScreenState : public CameraScreenState {
    Q_OBJECT
    QML_ELEMENT

public:
    using CameraScreenState::CameraScreenState;

    bool handled() const { return _handled; }
    void onDetect(const QrScanner::Batch &batch) override;

private:
    bool _handled = false;
    std::optional<QString> _lastRejected;
};

} // namespace quenvo
