#pragma once

#include "core/timer_source.h"
#include "platform/plugin_api/camera_scanner.h"
#include "services/qr_decoder_process.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quenvo {

// Reads QR codes from the system's camera for a screen: opens the camera when made and
// releases it when destroyed. One frame at a time is decoded, in the QR decoder's own process
// like an image file; frames that arrive meanwhile are dropped unread. Each code found is
// reported as a batch of detected codes, on the UI thread.
class QrScanner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen's state makes it")
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool hasTorch READ hasTorch NOTIFY changed)
    Q_PROPERTY(bool torchOn READ torchOn NOTIFY changed)

public:
    // A detected code's raw text; absent for a code that holds none.
    using Code = std::optional<QString>;
    using Batch = QList<Code>;

    // The least time from the start of one decode to the start of the next: a camera shows a
    // code for many frames, and the scanner leaves most of a core to the rest.
    static constexpr std::chrono::milliseconds decodeSpacing{100};

    // Without `cameras` (a platform without a camera scanner) the scanner has failed at once.
    // The pauses and the decoder's time limit run on `timers`, which outlive the scanner.
    QrScanner(platform::CameraScanner *cameras, TimerSource &timers,
              std::function<void(const Batch &)> onDetect, QObject *parent = nullptr);
    ~QrScanner() override;

    platform::CameraError error() const;
    bool failed() const { return error() != platform::CameraError::none; }
    bool hasTorch() const { return _session && _session->hasTorch(); }
    bool torchOn() const { return _session && _session->torchOn(); }

    // Shows the picture in a view's video output, or in a video sink; null in none.
    Q_INVOKABLE void showIn(QObject *output);
    Q_INVOKABLE void toggleTorch();

    // A frame is being decoded.
    bool decoding() const { return _decoding; }
    // The decoder's helper process while it runs, 0 otherwise.
    qint64 helperProcessId() const { return _decoder.helperProcessId(); }
    // Frames decoded so far, for the tests and the benchmark.
    int decodedFrames() const { return _decodedFrames; }

Q_SIGNALS:
    void changed();

private:
    void _onFrame(platform::GreyFrame frame);
    QCoro::Task<> _decode(platform::GreyFrame frame);
    void _requestNext();

    TimerSource &_timers;
    std::function<void(const Batch &)> _onDetect;
    QrDecoderProcess _decoder;
    std::unique_ptr<platform::CameraScanner::Session> _session;
    // Runs from the start of each decode for decodeSpacing.
    Timer _spacing;
    bool _decoding = false;
    int _decodedFrames = 0;
};

} // namespace quenvo
