#include "services/process_limits.h"
#include "services/qr_decoder_process.h"
#include "support/qr_decoder_helper.h"
#include "support/qr_images.h"
#include "support/run_task.h"
#include "support/virtual_time.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::QrDecoderProcess;
using quenvo::test::runTask;
using quenvo::test::VirtualTime;
using Status = QrDecoderProcess::Status;
namespace qr = quenvo::test::qr_images;

namespace {

const QString otpLink =
    u"otpauth://totp/ACME:jan@example.com?secret=HXDMVJECJJWSRB3HWIZR4IFUGFTMXBOZ"
    u"&issuer=ACME"_s;

// About 600 bytes that keep the QR detector busy for minutes.
QByteArray slowImage() {
    return qr::encoded(qr::finderTiles({300, 300}), "PNG");
}

QImage screenshot(const QString &text) {
    QImage image = qr::busyScreenshot({800, 600}, 5);
    qr::draw(image, {200, 100}, text);
    return image;
}

bool processExists(qint64 pid) {
    return pid > 0 && QFile::exists(u"/proc/"_s + QString::number(pid));
}

// One line of /proc/<pid>/limits, such as "Max address space", without its name and units.
QString limitOf(qint64 pid, const QString &name) {
    QFile file(u"/proc/"_s + QString::number(pid) + u"/limits"_s);
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (line.startsWith(name)) return line.mid(name.size()).simplified().section(u' ', 0, 1);
    return {};
}

// The helper has read a request and works on it: it sets its processor time limit then.
bool decodingStarted(qint64 pid) {
    return limitOf(pid, u"Max cpu time"_s).section(u' ', 0, 0).toInt() > 0;
}

// The outcome of `task`, filled in once it has completed; the test goes on meanwhile, and
// waits for it before `into` goes.
QCoro::Task<> collect(QCoro::Task<QrDecoderProcess::Result> task,
                      std::optional<QrDecoderProcess::Result> &into) {
    into = co_await std::move(task);
}

} // namespace

class TestQrDecoderProcess : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // A helper of the test's own: a shell script.
    QString script(const QString &name, const QByteArray &body) {
        QFile file(_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body) < 0) return {};
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file.fileName();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(_dir.isValid()); }
    void init() { quenvo::test::useBuiltQrDecoder(); }

    // A picture that would keep the decoder busy for minutes is answered at the time limit,
    // and the helper that worked on it is gone.
    void slowImageEndsAtTheTimeLimit() {
        VirtualTime time;
        QrDecoderProcess decoder(&time, {.time = 5000ms});
        std::optional<QrDecoderProcess::Result> result;
        auto running = collect(decoder.decodeImageFile(slowImage()), result);
        const qint64 helper = decoder.helperProcessId();
        QVERIFY(processExists(helper));
        QTRY_VERIFY(decodingStarted(helper));
        time.advance(4999ms);
        QCoreApplication::processEvents();
        QVERIFY(!result);
        QVERIFY(decoder.isDecoding());
        time.advance(1ms);
        QTRY_VERIFY(result);
        QCOMPARE(result->status, Status::timedOut);
        QVERIFY(!decoder.isDecoding());
        QTRY_VERIFY(!processExists(helper));
    }

    // The same with the event loop's own timers, as the application runs it.
    void slowImageEndsAtTheTimeLimitOfRealTime() {
        QrDecoderProcess decoder(nullptr, {.time = 1000ms});
        QCOMPARE(runTask(decoder.decodeImageFile(slowImage())).status, Status::timedOut);
    }

    // Cancelling, or destroying the decoder, kills the helper and answers at once.
    void cancelStopsTheHelper_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("cancel") << false;
        QTest::newRow("decoder destroyed") << true;
    }
    void cancelStopsTheHelper() {
        QFETCH(bool, destroy);
        VirtualTime time;
        auto decoder = std::make_unique<QrDecoderProcess>(&time);
        std::optional<QrDecoderProcess::Result> result;
        auto running = collect(decoder->decodeImageFile(slowImage()), result);
        const qint64 helper = decoder->helperProcessId();
        QTRY_VERIFY(decodingStarted(helper));
        QVERIFY(!result);
        if (destroy)
            decoder.reset();
        else
            decoder->cancel();
        QTRY_VERIFY(result);
        QCOMPARE(result->status, Status::cancelled);
        QTRY_VERIFY(!processExists(helper));
        if (!destroy) QVERIFY(!decoder->isDecoding());
    }

    // Whatever ends the helper before it answers is a failure, never a hang or "no code".
    void brokenHelperFails_data() {
        QTest::addColumn<QString>("helper");
        QTest::newRow("crashes") << script(u"crash"_s, "cat >/dev/null & kill -SEGV $$\n");
        QTest::newRow("ends without an answer") << script(u"quit"_s, "exit 0\n");
        QTest::newRow("answers nonsense") << script(u"nonsense"_s, "printf 'X'; sleep 10\n");
        QTest::newRow("answers a text too long for a code")
            << script(u"long"_s, "printf 'T\\377\\377\\377\\000'; sleep 10\n");
        QTest::newRow("cannot be started") << _dir.filePath(u"missing"_s);
    }
    void brokenHelperFails() {
        QFETCH(QString, helper);
        QVERIFY(!helper.isEmpty());
        QrDecoderProcess::setHelperPath(helper);
        VirtualTime time;
        QrDecoderProcess decoder(&time);
        const QByteArray bytes = qr::encoded(screenshot(otpLink), "PNG");
        QCOMPARE(runTask(decoder.decodeImageFile(bytes)).status, Status::failed);
        QVERIFY(!decoder.isDecoding());
    }

    // The helper runs with its limits in force before it reads the picture: memory, processor
    // time and no core file (it would hold the picture and the secret in its code).
    void helperRunsLimited() {
        const QString memory = QString::number(qint64(768) << 20);
        VirtualTime time;
        QrDecoderProcess decoder(&time, {.time = 5000ms, .memoryBytes = memory.toLongLong()});
        std::optional<QrDecoderProcess::Result> result;
        auto running = collect(decoder.decodeImageFile(slowImage()), result);
        const qint64 helper = decoder.helperProcessId();
        // Soft limit a few seconds on, hard limit untouched.
        QTRY_VERIFY(decodingStarted(helper));
        QCOMPARE(limitOf(helper, u"Max cpu time"_s).section(u' ', 1), u"unlimited"_s);
        QCOMPARE(limitOf(helper, u"Max core file size"_s), u"0 0"_s);
        if (quenvo::memoryLimitApplies)
            QCOMPARE(limitOf(helper, u"Max address space"_s), memory + u' ' + memory);
        QVERIFY(!result);
        decoder.cancel();
        QTRY_VERIFY(result);
    }

    // A picture that needs more memory than the helper may take fails instead of growing
    // the helper; the default limit is enough for the largest picture accepted.
    void memoryLimit_data() {
        QTest::addColumn<qint64>("memoryBytes");
        QTest::addColumn<Status>("status");
        QTest::newRow("300 MiB") << (qint64(300) << 20) << Status::failed;
        QTest::newRow("default") << QrDecoderProcess::Limits().memoryBytes << Status::found;
    }
    void memoryLimit() {
        QFETCH(qint64, memoryBytes);
        QFETCH(Status, status);
        if (!quenvo::memoryLimitApplies && status == Status::failed)
            QSKIP("The address sanitizer's own reservations leave no room for a memory limit");
        // 100 megapixels, 400 MB once converted to four channels.
        const QImage image = qr::monochrome({10000, 10000}, {4000, 4000}, otpLink);
        const QByteArray bytes = qr::encoded(image, "PNG");
        VirtualTime time;
        QrDecoderProcess decoder(&time, {.time = 5000ms, .memoryBytes = memoryBytes});
        const QrDecoderProcess::Result result = runTask(decoder.decodeImageFile(bytes));
        QCOMPARE(result.status, status);
        if (status == Status::found) QCOMPARE(result.text, otpLink);
    }

    // Frames (a camera's) go to one helper in turn; after one that had to be stopped, the
    // next starts a new helper.
    void framesShareAHelper() {
        VirtualTime time;
        QrDecoderProcess decoder(&time);
        const QImage frame = screenshot(otpLink);
        QrDecoderProcess::Result result = runTask(decoder.decodeFrame(frame));
        QCOMPARE(result.status, Status::found);
        QCOMPARE(result.text, otpLink);
        const qint64 helper = decoder.helperProcessId();
        QVERIFY(processExists(helper));
        QCOMPARE(runTask(decoder.decodeFrame(qr::busyScreenshot({640, 480}, 2))).status,
                 Status::noCode);
        QCOMPARE(decoder.helperProcessId(), helper);

        std::optional<QrDecoderProcess::Result> slow;
        auto running = collect(decoder.decodeFrame(qr::finderTiles({300, 300})), slow);
        time.advance(5000ms);
        QTRY_VERIFY(slow);
        QCOMPARE(slow->status, Status::timedOut);
        QTRY_VERIFY(!processExists(helper));
        result = runTask(decoder.decodeFrame(screenshot(u"Zażółć gęślą jaźń"_s)));
        QCOMPARE(result.status, Status::found);
        QCOMPARE(result.text, u"Zażółć gęślą jaźń"_s);
        QVERIFY(decoder.helperProcessId() != helper);
    }
};

QTEST_MAIN(TestQrDecoderProcess)
#include "test_qr_decoder_process.moc"
