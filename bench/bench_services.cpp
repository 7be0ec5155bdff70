// decodeQrFromImage against zbarimg on the same screenshot files. Each benchmark reports
// `read` = 1 when the tool returned the code's text, 0 otherwise; zbarimg's time is one
// whole process per image, as a user would run it. QrDecoderProcess is what the application
// does with a picked file: decodeQrFromImage in a helper process started for it.
#include "paired.h"
#include "qr_images.h"
#include "services/qr_decoder_process.h"
#include "services/qr_image_decoder.h"
#include "support/qr_decoder_helper.h"
#include "support/run_task.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;
namespace qr = quenvo::test::qr_images;

namespace {

// Draws desktops holding a QR code of this link, saves them as PNG and JPEG in a temporary folder,
// and times several ways of reading them back. The link is both what gets drawn and what each
// result is compared with, so a change here alters the code's size as well. main writes the
// fixtures first, then registers benchmarks for each file, and runs them while the folder still
// exists. Reading the file is part of the time for the in-process and helper decoders, as it is
// for zbarimg, which opens the path itself.
const QString link = u"otpauth://totp/ACME%20Co:jan.kowalski@example.com?"
                     u"secret=HXDMVJECJJWSRB3HWIZR4IFUGFTMXBOZ&issuer=ACME%20Co"
                     u"&algorithm=SHA1&digits=6&period=30"_s;

// The name, with its extension, becomes the last part of the benchmark names, and main also
// selects files by it.
struct Fixture {
    std::string name;
    QString path;
};

// A desktop of `size` with the code on a page; `modulePixels` as the screen's scale draws it,
// turned by `degrees` (smoothly, as a photo of a screen would be).
QImage screenshot(QSize size, int modulePixels, qreal degrees, quint32 seed) {
    QImage image = qr::busyScreenshot(size, seed);
    // Eight modules are added to the code's width for its margin. A code of 45 modules at 4 pixels
    // gives (45 + 8) * 4 = 212 pixels.
    const int side = (qr::encode(link).size + 8) * modulePixels;
    QImage code(side, side, QImage::Format_RGB32);
    qr::draw(code, {0, 0}, link, {.modulePixels = modulePixels});
    const QPoint centre(size.width() / 2, size.height() / 2);
    QPainter painter(&image);
    // The page is centred like the code, twice as wide and one and a half times as high. For a
    // side of 212 it is 424 by 318, and a turn of 12 degrees widens the code's outline to about
    // 251, so it stays on the page.
    painter.fillRect(QRect(centre - QPoint(side, side * 3 / 4), QSize(side * 2, side * 3 / 2)),
                     QColor(250, 250, 250));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the origin to the centre before rotating makes the code turn about its own middle;
    // the draw offset of half a side then centres it.
    painter.translate(centre);
    painter.rotate(degrees);
    painter.drawImage(QPoint(-side / 2, -side / 2), code);
    return image;
}

std::vector<Fixture> writeFixtures(const QTemporaryDir &dir) {
    struct Shot {
        const char *name;
        QSize size;
        int modulePixels;
        qreal degrees;
    };
    const Shot shots[] = {
        {"1920x1080", {1920, 1080}, 4, 0},         {"1920x1080_2px", {1920, 1080}, 2, 0},
        {"1920x1080_1px", {1920, 1080}, 1, 0},     {"1920x1080_turned", {1920, 1080}, 4, 12},
        {"3840x2160", {3840, 2160}, 8, 0},         {"3840x2160_2px", {3840, 2160}, 2, 0},
        {"3840x2160_turned", {3840, 2160}, 8, 12},
    };
    std::vector<Fixture> fixtures;
    quint32 seed = 1;
    for (const Shot &shot : shots) {
        // Each shot has its own seed, counted from 1, so backgrounds differ between shots but
        // repeat from run to run. Both formats are made from the same image.
        const QImage image = screenshot(shot.size, shot.modulePixels, shot.degrees, seed++);
        for (const auto &[format, extension, quality] :
             {std::tuple{"PNG", "png", -1}, std::tuple{"JPG", "jpg", 80}}) {
            const QString path = dir.filePath(QString::fromLatin1(shot.name) + u'.' +
                                              QString::fromLatin1(extension));
            QFile file(path);
            // One failed file discards the whole set: the empty list tells main to stop, so no run
            // covers only some of the images.
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(qr::encoded(image, format, quality)) < 0)
                return {};
            fixtures.push_back({std::string(shot.name) + "." + extension, path});
        }
    }
    return fixtures;
}

// The fixture's bytes, read each time as the application reads a picked file.
std::optional<QByteArray> readFixture(benchmark::State &state, const QString &path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) return file.readAll();
    // Marking the state doesn't leave the caller's loop, so callers with a loop of their own must
    // return when they get no bytes.
    state.SkipWithError("fixture missing");
    return std::nullopt;
}

void ours(benchmark::State &state, const QString &path) {
    bool read = true;
    for (auto _ : state) {
        const std::optional<QByteArray> bytes = readFixture(state, path);
        if (!bytes) return;
        const auto text = quenvo::decodeQrFromImage(*bytes);
        // One wrong or missing text keeps the flag false for the rest of the run, so 1 means that
        // every iteration read the link.
        read = read && text == link;
        benchmark::DoNotOptimize(text);
    }
    state.counters["read"] = read ? 1 : 0;
}

void inHelper(benchmark::State &state, const QString &path) {
    bool read = true;
    for (auto _ : state) {
        std::optional<QByteArray> bytes = readFixture(state, path);
        if (!bytes) return;
        // A new decoder object for each iteration, so no helper is carried over from the one
        // before.
        quenvo::QrDecoderProcess decoder;
        const quenvo::QrDecoderProcess::Result result =
            quenvo::test::runTask(decoder.decodeImageFile(std::move(*bytes)));
        read = read && result.text == link;
        benchmark::DoNotOptimize(result);
    }
    state.counters["read"] = read ? 1 : 0;
}

void zbarimg(benchmark::State &state, const QString &program, const QString &path) {
    bool read = true;
    for (auto _ : state) {
        QProcess process;
        // The order of the options matters: all symbologies are switched off, then QR alone is
        // switched on. Raw output leaves out the symbology prefix, and trimming removes the final
        // line break, so the text can be compared with the link directly.
        process.start(program,
                      {u"--quiet"_s, u"--raw"_s, u"-Sdisable"_s, u"-Sqrcode.enable"_s, path});
        // False covers a program that failed to start as well as one still running after 60
        // seconds.
        if (!process.waitForFinished(60'000)) {
            state.SkipWithError("zbarimg did not finish");
            return;
        }
        const QString text = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        read = read && text == link;
    }
    state.counters["read"] = read ? 1 : 0;
}

// decodeQrFromImage beside zbarimg on the same file, in alternation.
void againstZbarimg(benchmark::State &state, const QString &program, const QString &path) {
    bool read = true;
    // The target 0.3 asks for at most three tenths of zbarimg's time, such as 30 ms against 100
    // ms. The `read` counter speaks for decodeQrFromImage only; zbarimg's output isn't compared
    // here.
    quenvo::bench::alternatePairs(
        state, 0.3,
        [&] {
            const std::optional<QByteArray> bytes = readFixture(state, path);
            read = read && bytes && quenvo::decodeQrFromImage(*bytes) == link;
        },
        [&] {
            QProcess process;
            process.start(program,
                          {u"--quiet"_s, u"--raw"_s, u"-Sdisable"_s, u"-Sqrcode.enable"_s, path});
            process.waitForFinished(60'000);
        });
    state.counters["read"] = read ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
    // Must be set before the application object is built, because its constructor picks the
    // platform plugin. The default needs no display, and a value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Deletes the folder and its files when main returns, so it has to live until the benchmarks
    // have run.
    const QTemporaryDir dir;
    const std::vector<Fixture> fixtures = writeFixtures(dir);
    if (fixtures.empty()) {
        std::fprintf(stderr, "could not write the screenshots\n");
        return 1;
    }
    const QString zbar = QStandardPaths::findExecutable(u"zbarimg"_s);
    quenvo::test::useBuiltQrDecoder();
    for (const Fixture &f : fixtures) {
        // The library copies the name and the path, so the temporary string may go once the call
        // returns.
        benchmark::RegisterBenchmark(("decodeQrFromImage/" + f.name).c_str(), ours, f.path)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("QrDecoderProcess/" + f.name).c_str(), inHelper, f.path)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (!zbar.isEmpty())
            benchmark::RegisterBenchmark(("zbarimg/" + f.name).c_str(), zbarimg, zbar, f.path)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    for (const Fixture &f : fixtures)
        if (!zbar.isEmpty() && f.name.rfind("1920x1080.", 0) == 0)
            benchmark::RegisterBenchmark(("decodeQrFromImage/zbarimg/" + f.name).c_str(),
                                         againstZbarimg, zbar, f.path)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(2.0);
    if (zbar.isEmpty()) std::fprintf(stderr, "zbarimg not found: peer left out\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
