// Sessions in which the Secret Service cannot be reached: each operation fails with an error
// that names the cause, and nothing is kept anywhere else instead. The bus without a Secret
// Service is a dbus-daemon of the test's own, without service activation.

#include "platform/secure_storage/linux/libsecret_storage.h"
#include "support/run_task.h"

#include <QCoroFuture>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gio/gio.h>

using namespace Qt::StringLiterals;
using quenvo::platform::LibsecretStorage;
using quenvo::platform::ProtectedStorageError;
using quenvo::platform::ProtectedStorageFailure;

namespace {

// The message of the error with which every operation of `storage` fails.
QStringList failures(LibsecretStorage &storage) {
    QStringList messages;
    const QList<QFuture<void>> operations = {
        QFuture<void>(storage.read(u"accounts.v1"_s)),
        storage.write(u"accounts.v1"_s, u"[]"_s),
        storage.remove(u"accounts.v1"_s),
        storage.deleteAll(),
    };
    for (const QFuture<void> &operation : operations) {
        try {
            quenvo::test::runTask([](QFuture<void> f) -> QCoro::Task<> { co_await f; }(operation));
            messages << u"no error"_s;
        } catch (const ProtectedStorageError &error) {
            messages << (error.failure() == ProtectedStorageFailure::unavailable
                             ? error.message()
                             : u"not unavailable: "_s + error.message());
        }
    }
    return messages;
}

} // namespace

class TestLibsecretUnavailable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First: GLib keeps the session connection once it has one.
    void noSessionBus() {
        const QTemporaryDir runtime;
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        LibsecretStorage storage(u"quenvo-auth-test"_s);
        const QString expected =
            u"Magazyn haseł systemu jest niedostępny: ta sesja nie ma magistrali D-Bus."_s;
        QCOMPARE(failures(storage), QStringList(4, expected));
    }

    void busWithoutSecretService() {
        const QTemporaryDir scratch;
        QFile config(scratch.filePath(u"session.conf"_s));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // No <servicedir>: nothing is started on demand, so the name has no owner.
        config.write("<busconfig>\n"
                     "  <type>session</type>\n"
                     "  <listen>unix:dir=" +
                     QFile::encodeName(scratch.path()) +
                     "</listen>\n"
                     "  <auth>EXTERNAL</auth>\n"
                     "  <policy context=\"default\">\n"
                     "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                     "    <allow eavesdrop=\"true\"/>\n"
                     "    <allow own=\"*\"/>\n"
                     "  </policy>\n"
                     "</busconfig>\n");
        config.close();

        QProcess daemon;
        daemon.setProcessChannelMode(QProcess::SeparateChannels);
        daemon.start(u"dbus-daemon"_s, {u"--config-file="_s + config.fileName(), u"--nofork"_s,
                                        u"--print-address=1"_s});
        QVERIFY2(daemon.waitForStarted(), "dbus-daemon is missing");
        while (!daemon.canReadLine())
            QVERIFY2(daemon.waitForReadyRead(10'000), "dbus-daemon printed no address");
        qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.readLine().trimmed());

        LibsecretStorage storage(u"quenvo-auth-test"_s);
        const QStringList messages = failures(storage);

        // GLib ends the process when the shared connection's bus goes away.
        if (GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_object_unref(bus);
        }
        daemon.terminate();
        QVERIFY(daemon.waitForFinished(10'000));

        const QString expected =
            u"Magazyn haseł systemu jest niedostępny: w sesji nie działa usługa Secret Service "
            u"(org.freedesktop.secrets), na przykład GNOME Keyring lub KWallet."_s;
        QCOMPARE(messages, QStringList(4, expected));
    }
};

QTEST_GUILESS_MAIN(TestLibsecretUnavailable)
#include "test_libsecret_unavailable.moc"
