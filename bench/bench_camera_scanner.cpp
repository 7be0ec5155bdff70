// The camera scanner with frames pushed into Qt Multimedia's sink as a webcam would deliver
// them (NV12), with no code in view: what one frame costs from the sink to the decoder's
// answer (`frame`: conversion to grey levels, the trip to the helper process and its search;
// `helper_cpu_ms`: the helper's processor time for it), and the share of one core that the
// scanner takes, the helper included, at 30 frames a second (`core_share`, with the frames it
// decoded a second as `decoded_per_s`).
#include "core/timer_source.h"
#include "platform/camera_scanner/linux/grey_frame.h"
#include "platform/camera_scanner/linux/qt_camera_scanner.h"
#include "qr_images.h"
#include "scan/qr_scanner.h"
#include "services/qr_decoder_process.h"
#include "support/camera_frames.h"
#include "support/qr_decoder_helper.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

namespace qr = quenvo::test::qr_images;

namespace {

// A busy picture of `size`, as a webcam in NV12 gives it.
QVideoFrame cameraFrame(QSize size) {
    return quenvo::test::cameraFrame(qr::busyScreenshot(size, 7));
}

// Processor time of a process in milliseconds, from /proc.
double processCpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double ownCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

void frameCost(benchmark::State &state, QSize size) {
    const QVideoFrame frame = cameraFrame(size);
    quenvo::QrDecoderProcess decoder;
    // The helper is started once, as for a camera's frames.
    quenvo::test::runTask(decoder.decodeGreyFrame(QByteArray(16, '\xff'), 4, 4));
    double helperMs = 0;
    for (auto _ : state) {
        const double before = processCpuMs(decoder.helperProcessId());
        std::optional<quenvo::platform::GreyFrame> grey = quenvo::platform::greyFrameOf(frame);
        const quenvo::QrDecoderProcess::Result result = quenvo::test::runTask(
            decoder.decodeGreyFrame(std::move(grey->grey), grey->width, grey->height));
        helperMs += processCpuMs(decoder.helperProcessId()) - before;
        if (result.status != quenvo::QrDecoderProcess::Status::noCode) {
            state.SkipWithError("the decoder did not answer: no code");
            return;
        }
    }
    state.counters["helper_cpu_ms"] = helperMs / double(state.iterations());
}

void at30fps(benchmark::State &state, QSize size) {
    // A sink ignores the frame it holds when it comes again.
    const QVideoFrame frames[2] = {cameraFrame(size), cameraFrame(size)};
    quenvo::platform::QtCameraScanner cameras;
    quenvo::QtTimerSource timers;
    for (auto _ : state) {
        quenvo::QrScanner scanner(&cameras, timers, {});
        QVideoSink sink;
        scanner.showIn(&sink);
        QTimer camera;
        int pushed = 0;
        QObject::connect(&camera, &QTimer::timeout, &sink,
                         [&] { sink.setVideoFrame(frames[++pushed % 2]); });
        // Past the helper's start.
        sink.setVideoFrame(frames[0]);
        while (scanner.decodedFrames() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 helper = scanner.helperProcessId();
        const double helperBefore = processCpuMs(helper);
        const int decodedBefore = scanner.decodedFrames();
        const double ownBefore = ownCpuMs();
        QElapsedTimer wall;
        wall.start();
        camera.start(33);
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        camera.stop();
        const double elapsed = double(wall.elapsed());
        state.counters["decoded_per_s"] =
            (scanner.decodedFrames() - decodedBefore) * 1000.0 / elapsed;
        state.counters["core_share"] =
            (ownCpuMs() - ownBefore + processCpuMs(helper) - helperBefore) / elapsed;
    }
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    quenvo::test::useBuiltQrDecoder();
    for (const QSize size : {QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)}) {
        const std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
        benchmark::RegisterBenchmark(("cameraFrame/" + name).c_str(), frameCost, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("scannerAt30fps/" + name).c_str(), at30fps, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
