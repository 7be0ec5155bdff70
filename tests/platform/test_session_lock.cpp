// The session-lock plug-in: its registration, and the Linux backend against a dbus-daemon of
// the test's own that stands in for both buses, with a screen locker and a logind played by
// the test.
#include "platform/plugin_api/plugin_registry.h"
#include "platform/plugin_api/session_lock_watch.h"
#include "platform/session_lock/linux/dbus_session_lock.h"
#include "platform/session_lock/session_lock.h"
#include "support/private_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::platform::DbusSessionLockWatch;
using quenvo::platform::PluginRegistry;
using quenvo::platform::SessionLockWatch;

namespace {

const QString sessionPath = u"/org/freedesktop/login1/session/_31"_s;

// The part of logind that the backend asks: which session this process belongs to.
class FakeLogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    int questions = 0;

public Q_SLOTS:
    QDBusObjectPath GetSessionByPID(quint32) {
        ++questions;
        return QDBusObjectPath(sessionPath);
    }
};

} // namespace

class TestSessionLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QByteArray address = _daemon.start();
        QVERIFY2(!address.isEmpty(), "dbus-daemon did not start");
        // Before the first use of either bus: Qt keeps the connections it has made.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        _system = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromUtf8(address), u"system-services"_s));
        QVERIFY(_system->isConnected());
        QVERIFY(_system->registerObject(u"/org/freedesktop/login1"_s, &_logind,
                                        QDBusConnection::ExportAllSlots));
        QVERIFY(_system->registerService(u"org.freedesktop.login1"_s));
    }

    void cleanupTestCase() {
        _system.reset();
        QDBusConnection::disconnectFromBus(u"system-services"_s);
        QVERIFY(_daemon.stop());
    }

    void theRegistrationPublishesTheWatch() {
        PluginRegistry plugins;
        auto registrar = plugins.registrarFor(QString(SessionLockWatch::pluginName));
        quenvo::platform::registerSessionLock(registrar);
        QVERIFY(plugins.find<SessionLockWatch>());
    }

    // The freedesktop and the GNOME screen locker announce the same way on their own paths.
    void theScreenLockerIsReported_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("interface");
        QTest::newRow("freedesktop")
            << u"/org/freedesktop/ScreenSaver"_s << u"org.freedesktop.ScreenSaver"_s;
        QTest::newRow("gnome") << u"/org/gnome/ScreenSaver"_s << u"org.gnome.ScreenSaver"_s;
    }
    void theScreenLockerIsReported() {
        QFETCH(QString, path);
        QFETCH(QString, interface);
        QWindow window;
        DbusSessionLockWatch watch;
        QList<bool> reports;
        const auto subscription =
            watch.watch(window, [&reports](bool locked) { reports.append(locked); });
        QVERIFY(reports.isEmpty());

        for (const bool active : {true, false}) {
            QDBusMessage signal = QDBusMessage::createSignal(path, interface, u"ActiveChanged"_s);
            signal << active;
            QVERIFY(_system->send(signal));
        }
        QTRY_COMPARE(reports, (QList<bool>{true, false}));
    }

    void logindsLockAndUnlockOfThisSessionAreReported() {
        QWindow window;
        DbusSessionLockWatch watch;
        QList<bool> reports;
        const auto subscription =
            watch.watch(window, [&reports](bool locked) { reports.append(locked); });
        QTRY_VERIFY(_logind.questions > 0);

        // The backend listens once logind's answer has come back; until then a signal is
        // missed, so each is sent again until it is reported.
        QTRY_VERIFY((_sendSessionSignal(u"Lock"_s), !reports.isEmpty()));
        QTRY_VERIFY((_sendSessionSignal(u"Unlock"_s), reports.last() == false));
        QCOMPARE(reports.first(), true);

        // Signals of another session say nothing about this one. Unlocks still on their way
        // may arrive, locks no longer can.
        reports.clear();
        QVERIFY(_system->send(QDBusMessage::createSignal(u"/org/freedesktop/login1/session/_32"_s,
                                                         u"org.freedesktop.login1.Session"_s,
                                                         u"Lock"_s)));
        _sendSessionSignal(u"Unlock"_s);
        QTRY_VERIFY(reports.contains(false));
        QVERIFY(!reports.contains(true));
    }

    void nothingIsReportedOnceTheSubscriptionHasGone() {
        QWindow window;
        DbusSessionLockWatch watch;
        QList<bool> gone;
        auto ended = watch.watch(window, [&gone](bool locked) { gone.append(locked); });
        ended.reset();
        QList<bool> reports;
        const auto subscription =
            watch.watch(window, [&reports](bool locked) { reports.append(locked); });

        QDBusMessage signal =
            QDBusMessage::createSignal(u"/org/freedesktop/ScreenSaver"_s,
                                       u"org.freedesktop.ScreenSaver"_s, u"ActiveChanged"_s);
        signal << true;
        QVERIFY(_system->send(signal));
        QTRY_COMPARE(reports, QList<bool>{true});
        QVERIFY(gone.isEmpty());
    }

private:
    void _sendSessionSignal(const QString &name) {
        _system->send(
            QDBusMessage::createSignal(sessionPath, u"org.freedesktop.login1.Session"_s, name));
    }

    quenvo::test::PrivateBus _daemon;
    FakeLogindManager _logind;
    std::unique_ptr<QDBusConnection> _system;
};

QTEST_MAIN(TestSessionLock)
#include "test_session_lock.moc"
