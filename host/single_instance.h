#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QLocalSocket;
class QWindow;

namespace quenvo::host {

class InstanceLock;

// One instance of the application per user and session. The first start holds a lock
// (Linux: a file lock in the user's runtime folder; Windows: a named mutex of the session) and
// listens on a local socket; a later start finds the lock held, asks the first over the socket
// to bring its window to the front and ends. Two instances would each write back the account
// list they read at unlocking, undoing the other's changes.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The user's and the session's key; the default of the constructor.
    static QString defaultKey();

    explicit SingleInstance(QString key = defaultKey(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // None when this is the first instance, which then listens for later starts. Otherwise
    // the first instance has been asked to come to the front, and the result is the exit code
    // for this process: 0 once it answered, 1 when it did not (said on the standard error).
    std::optional<int> start(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The window a later start brings to the front.
    void setWindow(QWindow *window);

Q_SIGNALS:
    // A later start asked for the window.
    void raiseRequested();

private:
    bool _askFirstToRaise(std::chrono::milliseconds timeout);
    void _answer(QLocalSocket *socket);
    void _raise();

    QString _key;
    std::unique_ptr<InstanceLock> _lock;
    QLocalServer _server;
    QPointer<QWindow> _window;
};

} // namespace quenvo::host
