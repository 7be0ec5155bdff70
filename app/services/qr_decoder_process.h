#pragma once

#include "core/timer_source.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPromise>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QProcess;

namespace quenvo {

// What one decode of QrDecoderProcess may take.
struct QrDecoderLimits {
    std::chrono::milliseconds time{5000};
    // The helper's address space: the largest colour image decoded (maxQrImagePixels, at
    // four bytes a pixel, and the decoder's copies of it) takes about 1.2 GiB of it.
    qint64 memoryBytes = qint64(2) << 30;
};

// Finds QR codes in pictures in a process of its own, the helper quenvo_qr_decoder beside the
// executable: the image and barcode libraries parse outside files there, where no secret is,
// and within bounds. A decode that outlasts the time limit is ended by killing the helper,
// and the helper cannot take more memory than the memory limit. One decode at a time; the
// helper stays for the next one (a camera's frames) until a decode is cancelled or goes wrong,
// or this object is destroyed.
class QrDecoderProcess : public QObject {
    Q_OBJECT

public:
    enum class Status {
        // `text` holds the code's text.
        found,
        // No image, or no code in it that can be read: decodeQrFromImage's none.
        noCode,
        // The helper was killed at the time limit.
        timedOut,
        // The helper crashed, ran out of memory, answered nonsense or could not be started.
        failed,
        // By cancel(), or by this object's destruction.
        cancelled,
    };
    struct Result {
        Status status = Status::failed;
        QString text;
    };
    using Limits = QrDecoderLimits;

    // The time limit runs on `timers`, or on the Qt event loop's without.
    explicit QrDecoderProcess(TimerSource *timers = nullptr, Limits limits = {},
                              QObject *parent = nullptr);
    ~QrDecoderProcess() override;

    // The text of a QR code in the complete content of an image file, found as
    // decodeQrFromImage() finds it. Throws StateError while another decode runs.
    QCoro::Task<Result> decodeImageFile(QByteArray bytes);
    // The same for a picture in memory, such as a camera's frame.
    QCoro::Task<Result> decodeFrame(const QImage &frame);
    // The same for `width` x `height` grey levels as qrLuminance() gives them.
    QCoro::Task<Result> decodeGreyFrame(QByteArray grey, int width, int height);
    // Ends the decode under way, if any, by killing the helper; it answers cancelled.
    void cancel();

    bool isDecoding() const { return _promise.has_value(); }
    // The helper's process id while it runs, 0 otherwise.
    qint64 helperProcessId() const;

    // The helper beside the running executable, where it is built and installed.
    static QString helperPath();
    // Another helper (tests run theirs from the build folder); an empty path restores the
    // one beside the executable.
    static void setHelperPath(const QString &path);

private:
    QCoro::Task<Result> _decode(QByteArray header, QByteArray payload);
    bool _startHelper();
    void _stopHelper();
    void _settle(Result result);
    void _onOutput();
    void _onHelperEnded(const QString &why);

    std::unique_ptr<QtTimerSource> _ownTimers;
    TimerSource &_timers;
    Limits _limits;
    // A child of this object, deleted later when stopped: it may be stopped from inside its
    // own signals.
    QProcess *_process = nullptr;
    QByteArray _output;
    std::optional<QPromise<Result>> _promise;
    Timer _deadline;
};

} // namespace quenvo
