#include "qt_camera_scanner.h"

#include "grey_frame.h"

using namespace Qt::StringLiterals;

namespace quenvo::platform {

namespace {

class ConnectionSubscription final : public CameraScanner::Subscription {
public:
    explicit ConnectionSubscription(QMetaObject::Connection connection)
        : _connection(std::move(connection)) {}
    ~ConnectionSubscription() override { QObject::disconnect(_connection); }

private:
    QMetaObject::Connection _connection;
};

// The back-facing camera where cameras say where they face, else the system's default.
QCameraDevice preferredCamera() {
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice &camera : cameras)
        if (camera.position() == QCameraDevice::BackFace) return camera;
    return QMediaDevices::defaultVideoInput();
}

} // namespace

QtCameraScanner::QtCameraScanner() = default;

QtCameraScanner::~QtCameraScanner() = default;

bool QtCameraScanner::hasCamera() const {
    return !QMediaDevices::videoInputs().isEmpty();
}

std::unique_ptr<CameraScanner::Subscription>
QtCameraScanner::watchCameras(std::function<void()> onChange) {
    // Qt Multimedia starts its backend with the first use, not at start-up.
    if (!_devices) _devices = std::make_unique<QMediaDevices>();
    return std::make_unique<ConnectionSubscription>(
        QObject::connect(_devices.get(), &QMediaDevices::videoInputsChanged, _devices.get(),
                         [onChange = std::move(onChange)] { onChange(); }));
}

std::unique_ptr<CameraScanner::Session> QtCameraScanner::open(SessionEvents events) {
    return std::make_unique<QtCameraSession>(preferredCamera(), std::move(events));
}

QtCameraSession::QtCameraSession(const QCameraDevice &device, CameraScanner::SessionEvents events)
    : _events(std::move(events))
    , _camera(device) {
    connect(&_camera, &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString &message) { _fail(message); });
    connect(&_camera, &QCamera::torchModeChanged, this, [this] {
        if (_events.onChange) _events.onChange();
    });
    // Without a camera the error is there from the start, and no signal tells of it. The
    // capture session is left without one then: it would show a test pattern instead.
    if (_camera.error() == QCamera::NoError) {
        _capture.setCamera(&_camera);
        _camera.start();
    }
    if (_camera.error() != QCamera::NoError) {
        _error = errorFrom(_camera.errorString());
        _capture.setCamera(nullptr);
        _camera.stop();
    }
}

QtCameraSession::~QtCameraSession() {
    if (_sink) _sink->disconnect(this);
    _camera.stop();
}

CameraError QtCameraSession::errorFrom(const QString &message) {
    // GStreamer passes on what the device said on opening it.
    for (const QString &refused : {u"Permission denied"_s, u"busy"_s})
        if (message.contains(refused, Qt::CaseInsensitive)) return CameraError::accessDenied;
    return CameraError::failed;
}

bool QtCameraSession::hasTorch() const {
    return _error == CameraError::none && _camera.isTorchModeSupported(QCamera::TorchOn);
}

bool QtCameraSession::torchOn() const {
    return _camera.torchMode() == QCamera::TorchOn;
}

void QtCameraSession::setTorch(bool on) {
    if (!hasTorch()) return;
    _camera.setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
}

void QtCameraSession::showIn(QObject *output) {
    if (_sink) _sink->disconnect(this);
    _sink = qobject_cast<QVideoSink *>(output);
    // A view's video output carries its sink.
    if (!_sink && output) _sink = output->property("videoSink").value<QVideoSink *>();
    _capture.setVideoOutput(output);
    // Queued even from this thread: a frame is converted after the signal that brought it.
    if (_sink)
        connect(_sink, &QVideoSink::videoFrameChanged, this, &QtCameraSession::_onFrame,
                Qt::QueuedConnection);
}

void QtCameraSession::_onFrame(const QVideoFrame &frame) {
    if (!_requested) return;
    std::optional<GreyFrame> grey = greyFrameOf(frame);
    if (!grey) return;
    _requested = false;
    if (_events.onFrame) _events.onFrame(std::move(*grey));
}

void QtCameraSession::_fail(const QString &message) {
    if (_error != CameraError::none) return;
    _error = errorFrom(message);
    if (_events.onChange) _events.onChange();
}

} // namespace quenvo::platform
