#include "platform/user_verification/linux/fprintd_verification.h"

#include "platform/user_verification/backend.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QFutureWatcher>
#include <QPromise>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace quenvo::platform {
namespace {

const QString service = u"net.reactivated.Fprint"_s;
const QString managerPath = u"/net/reactivated/Fprint/Manager"_s;
const QString managerInterface = u"net.reactivated.Fprint.Manager"_s;
const QString deviceInterface = u"net.reactivated.Fprint.Device"_s;
// An empty user name is the user this process runs as.
const QString currentUser;

// How long each step of ending a verification may wait at the end of the run.
constexpr int lastHandOverTimeout = 1000;

int milliseconds(std::chrono::milliseconds timeout) {
    return int(timeout.count());
}

using ReplyHandler = std::function<void(const QDBusMessage &)>;

// Sends `call` without waiting; `then` gets the reply, or the error (a timeout included), from
// the event loop. Nothing arrives once `context` has gone.
void send(QDBusConnection &bus, const QDBusMessage &call, std::chrono::milliseconds timeout,
          QObject *context, ReplyHandler then) {
    auto *watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call, milliseconds(timeout)), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [then = std::move(then)](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         then(finished->reply());
                     });
}

bool answered(const QDBusMessage &reply) {
    return reply.type() == QDBusMessage::ReplyMessage;
}

// An answer that never came: the request may still have been carried out.
bool unanswered(const QDBusMessage &reply) {
    return reply.type() == QDBusMessage::ErrorMessage &&
           reply.errorName() == u"org.freedesktop.DBus.Error.NoReply"_s;
}

QDBusMessage deviceCall(const QString &device, const QString &method) {
    return QDBusMessage::createMethodCall(service, device, deviceInterface, method);
}

QDBusMessage defaultDeviceCall() {
    return QDBusMessage::createMethodCall(service, managerPath, managerInterface,
                                          u"GetDefaultDevice"_s);
}

// The reader's path from GetDefaultDevice's reply; none for an error (no reader among them).
std::optional<QString> devicePath(const QDBusMessage &reply) {
    if (!answered(reply) || reply.arguments().isEmpty()) return std::nullopt;
    const QString path = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<UserVerificationPrompt> retryPrompt(const QString &status) {
    if (status == u"verify-retry-scan"_s) return UserVerificationPrompt::retryScan;
    if (status == u"verify-swipe-too-short"_s) return UserVerificationPrompt::swipeTooShort;
    if (status == u"verify-finger-not-centered"_s) return UserVerificationPrompt::fingerNotCentered;
    if (status == u"verify-remove-and-retry"_s) return UserVerificationPrompt::removeAndRetry;
    return std::nullopt;
}

} // namespace

// One verification, from finding the reader to releasing it. It finishes its future only once
// the reader is released (or fprintd has gone), so a request that follows never finds the
// reader still claimed. One call to fprintd is under way at a time.
class FprintdSession final : public QObject {
    Q_OBJECT

public:
    FprintdSession(QDBusConnection bus, std::function<void(UserVerificationPrompt)> onPrompt)
        : _bus(std::move(bus))
        , _onPrompt(std::move(onPrompt)) {
        _promise.start();
        connect(&_cancelWatch, &QFutureWatcherBase::canceled, this, &FprintdSession::_cancel);
        _cancelWatch.setFuture(_promise.future());
        if (QCoreApplication *application = QCoreApplication::instance())
            connect(application, &QCoreApplication::aboutToQuit, this, &FprintdSession::endNow);
    }

    QFuture<bool> future() { return _promise.future(); }

    void start() {
        if (!_bus.isConnected()) return _finish();
        _serviceWatch = new QDBusServiceWatcher(service, _bus,
                                                QDBusServiceWatcher::WatchForUnregistration, this);
        connect(_serviceWatch, &QDBusServiceWatcher::serviceUnregistered, this,
                &FprintdSession::_onServiceGone);
        _call(defaultDeviceCall(), FprintdVerification::questionTimeout,
              [this](const QDBusMessage &reply) {
                  const std::optional<QString> device = devicePath(reply);
                  if (!device || _cancelled) return _finish();
                  _device = *device;
                  _claim();
              });
    }

    // Stops and releases the reader before it returns, waiting a short while for each answer:
    // the run is ending and no reply would be delivered later. The future finishes with no.
    void endNow() {
        if (_stage == Stage::finished) return;
        // A call under way may yet start the verification or claim the reader.
        const bool mayVerify = _verifying || _stage == Stage::starting;
        const bool mayHoldReader = _claimed || _stage == Stage::claiming;
        _matched = false;
        _stage = Stage::finished;
        qDeleteAll(findChildren<QDBusPendingCallWatcher *>());
        if (!_gone) {
            if (mayVerify)
                _bus.call(deviceCall(_device, u"VerifyStop"_s), QDBus::Block, lastHandOverTimeout);
            if (mayHoldReader)
                _bus.call(deviceCall(_device, u"Release"_s), QDBus::Block, lastHandOverTimeout);
        }
        _verifying = _claimed = false;
        _complete();
        deleteLater();
    }

private Q_SLOTS:
    void _onVerifyStatus(const QString &status, bool done) {
        if (_stage != Stage::starting && _stage != Stage::verifying) return;
        // A status can overtake the reply to VerifyStart: the verification runs all the same.
        if (_stage == Stage::starting) _verifying = true;
        _announce();
        if (status == u"verify-match"_s) {
            _matched = true;
            return _stopWhenIdle();
        }
        if (status == u"verify-no-match"_s) {
            if (++_noMatches >= FprintdVerification::maxAttempts || _cancelled)
                return _stopWhenIdle();
            _report(UserVerificationPrompt::noMatch);
            return _restartWhenIdle();
        }
        if (status == u"verify-disconnected"_s) {
            // The reader is gone: nothing is left to stop, only the claim to give back.
            _verifying = false;
            return _stopWhenIdle();
        }
        if (const std::optional<UserVerificationPrompt> retry = retryPrompt(status)) {
            if (done) return _stopWhenIdle();
            return _report(*retry);
        }
        // A status that a later fprintd may add goes by its flag.
        if (done || status == u"verify-unknown-error"_s) _stopWhenIdle();
    }

private:
    enum class Stage { locating, claiming, starting, verifying, stopping, releasing, finished };

    // Sends one call to fprintd; `then` runs unless the session has finished meanwhile.
    // When fprintd has left the bus, the session finishes instead.
    void _call(const QDBusMessage &call, std::chrono::milliseconds timeout, ReplyHandler then) {
        _busy = true;
        send(_bus, call, timeout, this, [this, then = std::move(then)](const QDBusMessage &reply) {
            _busy = false;
            if (_stage == Stage::finished) return;
            if (_gone) return _finish();
            then(reply);
        });
    }

    void _callDevice(const QString &method, const QVariantList &arguments, ReplyHandler then) {
        QDBusMessage call = deviceCall(_device, method);
        call.setArguments(arguments);
        _call(call, FprintdVerification::deviceTimeout, std::move(then));
    }

    void _claim() {
        _stage = Stage::claiming;
        _callDevice(u"Claim"_s, {currentUser}, [this](const QDBusMessage &reply) {
            // A claim that went unanswered may have been granted: it is released all the same.
            _claimed = answered(reply) || unanswered(reply);
            if (!answered(reply) || _cancelled) return _release();
            _bus.connect(service, _device, deviceInterface, u"VerifyStatus"_s, this,
                         SLOT(_onVerifyStatus(QString, bool)));
            _verifyStart();
        });
    }

    void _verifyStart() {
        _stage = Stage::starting;
        _callDevice(u"VerifyStart"_s, {u"any"_s}, [this](const QDBusMessage &reply) {
            // A final status that came first has had its say.
            if (_stage != Stage::starting) return _stop();
            _verifying = answered(reply) || unanswered(reply);
            if (!answered(reply)) return _stop();
            _stage = Stage::verifying;
            if (_cancelled) return _stop();
            _announce();
        });
    }

    // The reader waits for the finger: the user is told once, whichever try this is.
    void _announce() {
        if (!std::exchange(_prompted, true)) _report(UserVerificationPrompt::placeFinger);
    }

    // From a status: the only call that can still be under way is VerifyStart, whose reply
    // then finds the stage changed and stops.
    void _stopWhenIdle() {
        _stage = Stage::stopping;
        if (!_busy) _stop();
    }

    void _restartWhenIdle() {
        _restart = true;
        _stopWhenIdle();
    }

    void _stop() {
        _stage = Stage::stopping;
        if (!_verifying) return _afterStop();
        _callDevice(u"VerifyStop"_s, {}, [this](const QDBusMessage &) {
            _verifying = false;
            _afterStop();
        });
    }

    void _afterStop() {
        if (std::exchange(_restart, false) && !_cancelled) return _verifyStart();
        _release();
    }

    void _release() {
        _stage = Stage::releasing;
        if (!_claimed) return _finish();
        _callDevice(u"Release"_s, {}, [this](const QDBusMessage &) {
            _claimed = false;
            _finish();
        });
    }

    void _cancel() {
        if (_stage == Stage::finished) return;
        _cancelled = true;
        _restart = false;
        // Otherwise the reply under way sees the flag.
        if (!_busy && _stage == Stage::verifying) _stop();
    }

    void _onServiceGone() {
        // Its claim and its verification went with it.
        _gone = true;
        _claimed = _verifying = _matched = false;
        if (!_busy && _stage != Stage::finished) _finish();
    }

    void _report(UserVerificationPrompt prompt) {
        if (_onPrompt && !_cancelled) _onPrompt(prompt);
    }

    void _finish() {
        _stage = Stage::finished;
        _complete();
        deleteLater();
    }

    void _complete() {
        if (!_device.isEmpty())
            _bus.disconnect(service, _device, deviceInterface, u"VerifyStatus"_s, this,
                            SLOT(_onVerifyStatus(QString, bool)));
        _cancelWatch.disconnect(this);
        _promise.addResult(_matched);
        _promise.finish();
    }

    QDBusConnection _bus;
    std::function<void(UserVerificationPrompt)> _onPrompt;
    QPromise<bool> _promise;
    QFutureWatcher<bool> _cancelWatch;
    QDBusServiceWatcher *_serviceWatch = nullptr;
    QString _device;
    Stage _stage = Stage::locating;
    // A call to fprintd is under way.
    bool _busy = false;
    // The reader may be ours: Release is due.
    bool _claimed = false;
    // A verification may run: VerifyStop is due.
    bool _verifying = false;
    bool _restart = false;
    bool _cancelled = false;
    bool _gone = false;
    bool _matched = false;
    bool _prompted = false;
    int _noMatches = 0;
};

FprintdVerification::FprintdVerification() = default;

FprintdVerification::FprintdVerification(QDBusConnection bus)
    : _bus(std::move(bus)) {}

FprintdVerification::~FprintdVerification() {
    for (const QPointer<FprintdSession> &session : std::as_const(_sessions)) {
        if (!session) continue;
        session->endNow();
        delete session.data();
    }
}

QDBusConnection FprintdVerification::_connection() {
    // Connected on first use: registering the plug-in costs nothing.
    if (!_bus) _bus = QDBusConnection::systemBus();
    return *_bus;
}

QFuture<bool> FprintdVerification::isAvailable() {
    QDBusConnection bus = _connection();
    if (!bus.isConnected()) return QtFuture::makeReadyFuture(false);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const auto answer = [promise](bool available) {
        promise->addResult(available);
        promise->finish();
    };
    send(bus, defaultDeviceCall(), questionTimeout, nullptr,
         [bus, answer](const QDBusMessage &reply) mutable {
             const std::optional<QString> device = devicePath(reply);
             if (!device) return answer(false);
             QDBusMessage list = deviceCall(*device, u"ListEnrolledFingers"_s);
             list << currentUser;
             // fprintd answers an error when the user has no finger enrolled.
             send(bus, list, questionTimeout, nullptr, [answer](const QDBusMessage &fingers) {
                 answer(answered(fingers) && !fingers.arguments().isEmpty() &&
                        !fingers.arguments().constFirst().toStringList().isEmpty());
             });
         });
    return promise->future();
}

QFuture<bool> FprintdVerification::authenticate(const UserVerificationRequest &request) {
    _sessions.removeAll(nullptr);
    auto *session = new FprintdSession(_connection(), request.onPrompt);
    _sessions.append(session);
    QFuture<bool> future = session->future();
    session->start();
    return future;
}

QString FprintdVerification::label() const {
    return u"Odcisk palca"_s;
}

std::shared_ptr<UserVerification> createUserVerificationBackend() {
    return std::make_shared<FprintdVerification>();
}

} // namespace quenvo::platform

#include "fprintd_verification.moc"
