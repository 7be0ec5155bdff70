#include "host/single_instance.h"

#include "host/bring_to_front.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>

#include <cstdio>

#ifdef Q_OS_WIN
#include "host/windows/windows_instance.h"
#else
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace quenvo::host {

namespace {

const QByteArray raiseRequest = "raise\n";
const QByteArray raised = "ok\n";

#ifndef Q_OS_WIN
// The folder of the user's runtime files (XDG_RUNTIME_DIR), private to the user.
QString runtimeFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}
#endif

// The socket's name: a path in the user's own folder where there is one, so that no other
// user can take the name first.
QString serverName(const QString &key) {
#ifdef Q_OS_WIN
    return key;
#else
    return QDir(runtimeFolder()).filePath(key + u".socket"_s);
#endif
}

QByteArray readLine(QLocalSocket &socket, const QDeadlineTimer &deadline) {
    while (!socket.canReadLine()) {
        if (socket.state() != QLocalSocket::ConnectedState) return {};
        if (!socket.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1))) &&
            deadline.hasExpired())
            return {};
    }
    return socket.readLine();
}

} // namespace

// Held for as long as it lives; released by the system when the process ends, however it ends.
class InstanceLock {
public:
    explicit InstanceLock(const QString &key) {
#ifdef Q_OS_WIN
        _mutex = std::make_unique<windows::InstanceMutex>(key.toStdWString());
        _held = _mutex->first();
#else
        const QByteArray path = QFile::encodeName(QDir(runtimeFolder()).filePath(key + u".lock"_s));
        _file = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        _held = _file >= 0 && ::flock(_file, LOCK_EX | LOCK_NB) == 0;
#endif
    }
    ~InstanceLock() {
#ifndef Q_OS_WIN
        if (_file >= 0) ::close(_file);
#endif
    }
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    bool held() const {
        return _held;
    }

private:
    bool _held = false;
#ifdef Q_OS_WIN
    std::unique_ptr<windows::InstanceMutex> _mutex;
#else
    int _file = -1;
#endif
};

QString SingleInstance::defaultKey() {
#ifdef Q_OS_WIN
    const std::wstring name = windows::instanceName();
    return name.empty() ? u"QuenvoAuth"_s : QString::fromStdWString(name);
#else
    // The runtime folder is the user's; the session id tells apart the sessions of one user.
    QString key = u"quenvo-auth"_s;
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    if (!session.isEmpty()) {
        key += u"-session-"_s;
        for (const QChar c : session)
            key += c.isLetterOrNumber() && c.unicode() < 128 ? c : u'_';
    }
    return key;
#endif
}

SingleInstance::SingleInstance(QString key, QObject *parent)
    : QObject(parent)
    , _key(std::move(key)) {
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = _server.nextPendingConnection())
            _answer(socket);
    });
}

SingleInstance::~SingleInstance() = default;

std::optional<int> SingleInstance::start(std::chrono::milliseconds timeout) {
    _lock = std::make_unique<InstanceLock>(_key);
    if (_lock->held()) {
        // What a first instance that was killed left behind.
        QLocalServer::removeServer(serverName(_key));
        if (!_server.listen(serverName(_key)))
            std::fputs("Quenvo Auth: inne uruchomienia nie będą mogły przywołać tego okna.\n",
                       stderr);
        return std::nullopt;
    }
    _lock.reset();
    if (_askFirstToRaise(timeout)) return 0;
    std::fputs("Quenvo Auth już działa, ale nie odpowiada. Zamknij je i uruchom ponownie.\n",
               stderr);
    return 1;
}

bool SingleInstance::_askFirstToRaise(std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    // The first instance may hold the lock a moment before it listens.
    for (;;) {
        socket.connectToServer(serverName(_key));
        if (socket.waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 1)))) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    const QByteArray processId = readLine(socket, deadline).trimmed();
#ifdef Q_OS_WIN
    bool isNumber = false;
    const ulong id = processId.toULong(&isNumber);
    if (isNumber) windows::allowToComeForward(DWORD(id));
#else
    Q_UNUSED(processId)
#endif
    socket.write(raiseRequest);
    if (!socket.waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 1)))) return false;
    return readLine(socket, deadline) == raised;
}

void SingleInstance::_answer(QLocalSocket *socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) return;
        if (socket->readLine() != raiseRequest) {
            socket->disconnectFromServer();
            return;
        }
        _raise();
        socket->write(raised);
        socket->disconnectFromServer();
    });
    // Whose window may come to the front is the system's decision; Windows lets the later
    // start hand its right on to this process.
    socket->write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
}

void SingleInstance::setWindow(QWindow *window) {
    _window = window;
}

void SingleInstance::_raise() {
    Q_EMIT raiseRequested();
    if (QWindow *window = _window) bringToFront(*window);
}

} // namespace quenvo::host
