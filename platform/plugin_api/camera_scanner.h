#pragma once

#include <QByteArray>
#include <QLatin1StringView>

#include <functional>
#include <memory>

class QObject;

namespace quenvo::platform {

// A camera's picture in grey levels, row by row without padding: what the QR decoder searches.
struct GreyFrame {
    QByteArray grey;
    int width = 0;
    int height = 0;
};

// Why a camera gives no picture.
enum class CameraError {
    none,
    // The system or another program keeps the camera from this one.
    accessDenied,
    // No camera, or one that could not be started.
    failed,
};

// The system's cameras as a platform plug-in provides them, for reading QR codes. Everything
// is called on the UI thread and reports there, from its event loop, never from within a call.
class CameraScanner {
public:
    static constexpr QLatin1StringView pluginName{"camera_scanner"};

    // Ends the watch that returned it when destroyed.
    class Subscription {
    public:
        virtual ~Subscription() = default;
    };

    // One opened camera, started at once with its torch off. Destroying it releases the
    // camera; nothing is reported after that.
    class Session {
    public:
        virtual ~Session() = default;

        // Why the camera gives no picture; none while it runs or starts.
        virtual CameraError error() const = 0;
        virtual bool hasTorch() const = 0;
        virtual bool torchOn() const = 0;
        // Does nothing on a camera without a torch.
        virtual void setTorch(bool on) = 0;
        // Shows the picture in `output` (a view's video output, or a video sink) and takes the
        // frames from there; null shows it nowhere. The output must outlive its use here.
        virtual void showIn(QObject *output) = 0;
        // Hands the next frame that reaches the output to the session's onFrame, once. Frames
        // arriving while no request is open are dropped before they are converted.
        virtual void requestFrame() = 0;
    };

    struct SessionEvents {
        // A requested frame.
        std::function<void(GreyFrame)> onFrame;
        // The error or the torch changed.
        std::function<void()> onChange;
    };

    virtual ~CameraScanner() = default;

    // Whether the system reports at least one camera now.
    virtual bool hasCamera() const = 0;
    // Reports to `onChange` each time a camera comes or goes.
    virtual std::unique_ptr<Subscription> watchCameras(std::function<void()> onChange) = 0;
    // The system's default camera (the back-facing one, where cameras tell).
    virtual std::unique_ptr<Session> open(SessionEvents events) = 0;
};

} // namespace quenvo::platform
