#pragma once

#include "platform/plugin_api/camera_scanner.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

namespace quenvo::platform {

// The system's cameras through Qt Multimedia, whose backend starts when they are first asked
// for.
class QtCameraScanner final : public CameraScanner {
public:
    QtCameraScanner();
    ~QtCameraScanner() override;

    bool hasCamera() const override;
    std::unique_ptr<Subscription> watchCameras(std::function<void()> onChange) override;
    std::unique_ptr<Session> open(SessionEvents events) override;

private:
    std::unique_ptr<QMediaDevices> _devices;
};

// One camera in a capture session, its frames taken from the sink of the output it shows in.
// Frames reach it on the UI thread, queued there by Qt from whatever thread delivered them;
// only a requested one is converted.
class QtCameraSession final : public QObject, public CameraScanner::Session {
    Q_OBJECT

public:
    // Without a device (the system has no camera) the session fails at once.
    QtCameraSession(const QCameraDevice &device, CameraScanner::SessionEvents events);
    ~QtCameraSession() override;

    CameraError error() const override { return _error; }
    bool hasTorch() const override;
    bool torchOn() const override;
    void setTorch(bool on) override;
    void showIn(QObject *output) override;
    void requestFrame() override { _requested = true; }

    // What the system said when the camera failed: refused access or anything else.
    static CameraError errorFrom(const QString &message);

private:
    void _onFrame(const QVideoFrame &frame);
    void _fail(const QString &message);

    CameraScanner::SessionEvents _events;
    QCamera _camera;
    QMediaCaptureSession _capture;
    QPointer<QVideoSink> _sink;
    CameraError _error = CameraError::none;
    bool _requested = false;
};

} // namespace quenvo::platform
