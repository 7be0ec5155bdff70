// The host's guards: one instance per user and session, and no dump of the process's memory.
// A later start is this program started again, as a child process.

#include "host/process_protection.h"
#include "host/single_instance.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>
#include <QWindow>

#include <csignal>
#include <cstring>
#include <optional>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::host::SingleInstance;

namespace {

// What a child started by the tests does, by its first argument.
constexpr char laterStart[] = "--later-start";
constexpr char firstThenKilled[] = "--first-then-killed";
// The exit code of a later start that found no first instance.
constexpr int becameFirst = 42;

int child(const char *mode, const QString &key) {
    static int argc = 1;
    static char name[] = "later-start";
    static char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    SingleInstance instance(key);
    const std::optional<int> exitCode = instance.start(2s);
    if (std::strcmp(mode, firstThenKilled) == 0) {
        if (exitCode) return 1;
        std::raise(SIGKILL);
    }
    return exitCode.value_or(becameFirst);
}

QString uniqueKey() {
    return u"quenvo-auth-test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Runs a child and waits for it while this thread's event loop turns, so that a first
// instance here can answer; its exit code, or -1 when it did not end normally.
int runChild(const char *mode, const QString &key, bool turnEventLoop = true) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), key});
    if (!process.waitForStarted()) return -2;
    if (turnEventLoop) {
        QSignalSpy finished(&process, &QProcess::finished);
        if (!finished.wait(20'000)) return -3;
    } else if (!process.waitForFinished(20'000)) {
        return -3;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class TestHostGuards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aLaterStartRaisesTheFirstAndEnds() {
        const QString key = uniqueKey();
        SingleInstance first(key);
        QCOMPARE(first.start(), std::nullopt);
        QWindow window;
        window.show();
        QWindow other;
        other.show();
        other.requestActivate();
        QTRY_VERIFY(other.isActive());
        window.setWindowStates(Qt::WindowMinimized);
        first.setWindow(&window);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);

        QCOMPARE(runChild(laterStart, key), 0);
        QCOMPARE(raised.size(), 1);
        QVERIFY(!(window.windowStates() & Qt::WindowMinimized));
        QTRY_VERIFY(window.isActive());

        // And again: the first keeps listening.
        QCOMPARE(runChild(laterStart, key), 0);
        QCOMPARE(raised.size(), 2);
    }

    // Killed, a first instance leaves its socket behind; the lock goes with the process.
    void aFirstInstanceThatWasKilledLeavesTheKeyFree() {
        const QString key = uniqueKey();
        QCOMPARE(runChild(firstThenKilled, key), -1);
        SingleInstance next(key);
        QCOMPARE(next.start(), std::nullopt);
        QCOMPARE(runChild(laterStart, key), 0);
    }

    // A first instance that does not answer (here: this thread does not turn its event loop)
    // is said to, and the later start ends with 1.
    void aFirstInstanceThatDoesNotAnswer() {
        const QString key = uniqueKey();
        SingleInstance first(key);
        QCOMPARE(first.start(), std::nullopt);
        QCOMPARE(runChild(laterStart, key, /*turnEventLoop=*/false), 1);
    }

    void otherKeysAreOtherInstances() {
        SingleInstance first(uniqueKey());
        QCOMPARE(first.start(), std::nullopt);
        QCOMPARE(runChild(laterStart, uniqueKey()), becameFirst);
    }

#ifndef Q_OS_WIN
    // The user's runtime folder holds the key's files; the session tells one user's sessions
    // apart, with nothing from it that could leave the folder.
    void defaultKeyNamesTheSession_data() {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QString>("key");
        QTest::newRow("no session") << QByteArray() << u"quenvo-auth"_s;
        QTest::newRow("session 3") << "3"_ba << u"quenvo-auth-session-3"_s;
        QTest::newRow("odd characters") << "../c2 x"_ba << u"quenvo-auth-session-___c2_x"_s;
    }
    void defaultKeyNamesTheSession() {
        QFETCH(QByteArray, session);
        QFETCH(QString, key);
        const QByteArray before = qgetenv("XDG_SESSION_ID");
        if (session.isEmpty())
            qunsetenv("XDG_SESSION_ID");
        else
            qputenv("XDG_SESSION_ID", session);
        const QString actual = SingleInstance::defaultKey();
        qputenv("XDG_SESSION_ID", before);
        QCOMPARE(actual, key);
    }
#endif

#ifdef Q_OS_LINUX
    // Run last: it changes this process for the rest of its run.
    void zLaterTheProcessCannotBeDumped() {
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
        quenvo::host::protectProcessMemory();
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        rlimit core{};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &core), 0);
        QCOMPARE(core.rlim_cur, rlim_t(0));
        QCOMPARE(core.rlim_max, rlim_t(0));
    }
#endif
};

int main(int argc, char *argv[]) {
    if (argc == 3 &&
        (std::strcmp(argv[1], laterStart) == 0 || std::strcmp(argv[1], firstThenKilled) == 0))
        return child(argv[1], QString::fromLocal8Bit(argv[2]));
    QGuiApplication application(argc, argv);
    TestHostGuards test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_host_guards.moc"
