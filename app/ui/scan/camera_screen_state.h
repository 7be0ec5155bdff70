#pragma once

#include "framework/screen_state.h"
#include "scan/qr_scanner.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quenvo {

// A screen that shows the camera's picture and reads QR codes from it: opens the camera when
// the screen appears and releases it with the screen. Subclasses take what is detected.
class CameraScreenState : public ScreenState {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(quenvo::QrScanner *scanner READ scanner NOTIFY changed)
    // Why the camera shows nothing, empty while it works.
    Q_PROPERTY(QString cameraError READ cameraError NOTIFY changed)

public:
    using ScreenState::ScreenState;
    ~CameraScreenState() override;

    QrScanner *scanner() const { return _scanner.get(); }
    QString cameraError() const;

    // Every batch of codes the scanner detects.
    virtual void onDetect(const QrScanner::Batch &batch) = 0;
    // Leaves the screen without a result.
    Q_INVOKABLE void back();

    // What the error view says for the scanner's `error`.
    static QString cameraErrorText(platform::CameraError error);

protected:
    void opened() override;

private:
    std::unique_ptr<QrScanner> _scanner;
};

} // namespace quenvo
