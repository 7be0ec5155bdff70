/*
 * Keeps one camera frame at a time moving through the QR decoder and passes each text found to the
 * callback as a batch of one. A frame starts a decode and the decodeSpacing timer together, and
 * whichever ends last asks the session for the next frame. The constructor's request starts that
 * cycle.
 */
#include "scan/qr_scanner.h"

#include "framework/start_flow.h"

#include <QPointer>

namespace quenvo {

QrScanner::QrScanner(platform::CameraScanner *cameras, TimerSource &timers,
                     std::function<void(const Batch &)> onDetect, QObject *parent)
    : QObject(parent)
    , _timers(timers)
    , _onDetect(std::move(onDetect))
    , _decoder(&timers) {
    if (!cameras) return;
    _session = cameras->open({
        [this](platform::GreyFrame frame) { _onFrame(std::move(frame)); },
        [this] { Q_EMIT changed(); },
    });
    _session->requestFrame();
}

// The session goes first: no frame reaches a scanner being destroyed. The decode under way
// ends as cancelled.
QrScanner::~QrScanner() {
    _session.reset();
}

platform::CameraError QrScanner::error() const {
    return _session ? _session->error() : platform::CameraError::failed;
}

void QrScanner::showIn(QObject *output) {
    if (_session) _session->showIn(output);
}

void QrScanner::toggleTorch() {
    if (!hasTorch()) return;
    _session->setTorch(!_session->torchOn());
    Q_EMIT changed();
}

void QrScanner::_onFrame(platform::GreyFrame frame) {
    _decoding = true;
    _spacing = _timers.singleShot(decodeSpacing, [this] { _requestNext(); });
    startFlow(_decode(std::move(frame)));
}

QCoro::Task<> QrScanner::_decode(platform::GreyFrame frame) {
    QPointer<QrScanner> self(this);
    const QrDecoderProcess::Result result =
        co_await _decoder.decodeGreyFrame(std::move(frame.grey), frame.width, frame.height);
    // The scanner may be destroyed while the decode is awaited, so no member is touched before
    // this check.
    if (!self) co_return;
    ++_decodedFrames;
    _decoding = false;
    // A 30 ms decode leaves the timer to ask at 100 ms; a 250 ms decode finds it expired and asks
    // here.
    if (!_spacing.isActive()) _requestNext();
    // The decoder reads one code a picture.
    if (result.status == QrDecoderProcess::Status::found && _onDetect)
        _onDetect(Batch{result.text});
}

void QrScanner::_requestNext() {
    if (_decoding || !_session) return;
    _session->requestFrame();
}

} // namespace quenvo
