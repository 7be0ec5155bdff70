#include "services/qr_decoder_process.h"

#include "core/errors.h"
#include "services/qr_decoder_protocol.h"
#include "services/qr_image_decoder.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QProcess>
#include <QtDebug>

#include <utility>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace protocol = qr_decoder_protocol;

namespace {

QString &chosenHelperPath() {
    static QString path;
    return path;
}

// The helper's own limit on processor time, for a decode whose parent is gone: past the
// time limit, at which the parent kills it.
qint64 cpuSecondsFor(std::chrono::milliseconds time) {
    return qint64((time.count() + 999) / 1000) + 1;
}

} // namespace

QrDecoderProcess::QrDecoderProcess(TimerSource *timers, Limits limits, QObject *parent)
    : QObject(parent)
    , _ownTimers(timers ? nullptr : std::make_unique<QtTimerSource>())
    , _timers(timers ? *timers : *_ownTimers)
    , _limits(limits) {}

QrDecoderProcess::~QrDecoderProcess() {
    _settle({Status::cancelled, {}});
    _stopHelper();
    // Those stopped before, and this one, end before they are deleted with this object.
    for (QProcess *stopped : findChildren<QProcess *>(Qt::FindDirectChildrenOnly))
        stopped->waitForFinished(5000);
}

QString QrDecoderProcess::helperPath() {
    if (!chosenHelperPath().isEmpty()) return chosenHelperPath();
#ifdef Q_OS_WIN
    const QString name = u"quenvo_qr_decoder.exe"_s;
#else
    const QString name = u"quenvo_qr_decoder"_s;
#endif
    const QDir executableFolder(QCoreApplication::applicationDirPath());
#ifdef QUENVO_INSTALLED_HELPER_DIR
    if (!executableFolder.exists(name))
        return QDir::cleanPath(
            executableFolder.filePath(QStringLiteral(QUENVO_INSTALLED_HELPER_DIR) + u'/' + name));
#endif
    return executableFolder.filePath(name);
}

void QrDecoderProcess::setHelperPath(const QString &path) {
    chosenHelperPath() = path;
}

qint64 QrDecoderProcess::helperProcessId() const {
    return _process ? _process->processId() : 0;
}

QCoro::Task<QrDecoderProcess::Result> QrDecoderProcess::decodeImageFile(QByteArray bytes) {
    protocol::Request request{protocol::Request::Kind::imageFile, std::move(bytes), 0, 0};
    QByteArray header = protocol::header(request);
    return _decode(std::move(header), std::move(request.bytes));
}

QCoro::Task<QrDecoderProcess::Result> QrDecoderProcess::decodeFrame(const QImage &frame) {
    return decodeGreyFrame(qrLuminance(frame), frame.width(), frame.height());
}

QCoro::Task<QrDecoderProcess::Result> QrDecoderProcess::decodeGreyFrame(QByteArray grey, int width,
                                                                        int height) {
    protocol::Request request{protocol::Request::Kind::greyFrame, std::move(grey), width, height};
    QByteArray header = protocol::header(request);
    return _decode(std::move(header), std::move(request.bytes));
}

QCoro::Task<QrDecoderProcess::Result> QrDecoderProcess::_decode(QByteArray header,
                                                                QByteArray payload) {
    if (_promise) throw StateError(u"Kod QR jest już odczytywany."_s);
    QFuture<Result> answer = _promise.emplace().future();
    _promise->start();
    _deadline = _timers.singleShot(_limits.time, [this] { _settle({Status::timedOut, {}}); });
    if (_process || _startHelper()) {
        // The payload is written as it is, shared with the caller's copy.
        _process->write(header);
        _process->write(payload);
    }
    // Nothing of this object is touched after the wait: it may be gone by then.
    co_return co_await answer;
}

void QrDecoderProcess::cancel() {
    if (!_promise) return;
    _settle({Status::cancelled, {}});
}

bool QrDecoderProcess::_startHelper() {
    _process = new QProcess(this);
    _process->setProgram(helperPath());
    _process->setArguments({u"--memory-bytes"_s, QString::number(_limits.memoryBytes),
                            u"--cpu-seconds"_s, QString::number(cpuSecondsFor(_limits.time))});
    // What the helper writes to its error output (Qt's warnings) reaches ours unread, so
    // that it can never fill a pipe and stall the helper.
    _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(_process, &QProcess::readyReadStandardOutput, this, &QrDecoderProcess::_onOutput);
    connect(_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        _onHelperEnded(status == QProcess::CrashExit
                           ? u"crashed"_s
                           : u"ended with exit code "_s + QString::number(exitCode));
    });
    connect(_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            _onHelperEnded(u"could not be started: "_s + _process->errorString());
    });
    _process->start(QIODevice::ReadWrite);
    // A helper that cannot be started may have been given up during start().
    return _process != nullptr;
}

void QrDecoderProcess::_stopHelper() {
    if (!_process) return;
    QProcess *process = std::exchange(_process, nullptr);
    _output.clear();
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Deleted once it has ended; the window does not wait for it.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

void QrDecoderProcess::_settle(Result result) {
    if (!_promise) return;
    _deadline.cancel();
    QPromise<Result> promise = std::move(*_promise);
    _promise.reset();
    // The helper is left only when it answered; whatever else ended the decode, it is stopped.
    const bool answered = result.status == Status::found || result.status == Status::noCode;
    if (!answered) _stopHelper();
    if (result.status == Status::timedOut)
        qInfo("QR decoder: the picture took longer than %lld ms; the helper was stopped",
              qint64(_limits.time.count()));
    promise.addResult(std::move(result));
    promise.finish();
}

void QrDecoderProcess::_onOutput() {
    _output += _process->readAllStandardOutput();
    bool malformed = false;
    while (std::optional<protocol::Reply> reply = protocol::takeReply(_output, malformed)) {
        if (!_promise) {
            qWarning("QR decoder: the helper answered what was not asked");
            _stopHelper();
            return;
        }
        switch (reply->kind) {
        case protocol::Reply::Kind::text:
            _settle({Status::found, std::move(reply->text)});
            break;
        case protocol::Reply::Kind::noCode:
            _settle({Status::noCode, {}});
            break;
        case protocol::Reply::Kind::failed:
            qWarning("QR decoder: the helper ran out of memory");
            _settle({Status::failed, {}});
            return;
        }
        if (!_process) return;
    }
    if (malformed) {
        qWarning("QR decoder: the helper answered something that is no reply");
        _stopHelper();
        _settle({Status::failed, {}});
    }
}

void QrDecoderProcess::_onHelperEnded(const QString &why) {
    _stopHelper();
    if (!_promise) return;
    qWarning().noquote() << u"QR decoder: the helper "_s + why;
    _settle({Status::failed, {}});
}

} // namespace quenvo
