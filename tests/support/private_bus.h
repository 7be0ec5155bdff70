#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace quenvo::test {

// A dbus-daemon of the test's own, for the buses that the test plays (the session bus, the
// system bus, or both). It is stopped when the object goes.
class PrivateBus {
public:
    PrivateBus() = default;
    Q_DISABLE_COPY_MOVE(PrivateBus)
    ~PrivateBus() { stop(); }

    // The daemon's address, empty when it could not be started.
    QByteArray start() {
        _daemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!_daemon.waitForStarted()) return {};
        while (!_daemon.canReadLine())
            if (!_daemon.waitForReadyRead(10'000)) return {};
        return _daemon.readLine().trimmed();
    }

    // True once the daemon has ended.
    bool stop() {
        if (_daemon.state() == QProcess::NotRunning) return true;
        _daemon.terminate();
        return _daemon.waitForFinished(10'000);
    }

private:
    QProcess _daemon;
};

} // namespace quenvo::test
