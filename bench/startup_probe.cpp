// Starts the way the host does and reports the moment of a first frame: for "app", the first
// frame that shows the lock screen; for "label", the first frame of a window with one label,
// started the same way. Prints "<CLOCK_MONOTONIC ns> <resident KiB>" and ends. "ticking" is
// the idle peer: the one-label window, its text changed every second, running until stopped.
//
//   quenvo_startup_probe app|label|ticking <data folder>
#include "host/platform_plugins.h"
#include "host/scene_graph_backend.h"
#include "platform/plugin_api/plugin_registry.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;
using quenvo::platform::PluginRegistry;

namespace {

// The value of QuenvoAuthApp::Route::lock.
constexpr int lockRoute = 2;

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

long long residentKib() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 3) {
        std::fputs("usage: quenvo_startup_probe app|label|ticking <data folder>\n", stderr);
        return 2;
    }
    const bool app = QByteArray(argv[1]) == "app";
    const bool ticking = QByteArray(argv[1]) == "ticking";
    const QString dataFolder = QString::fromLocal8Bit(argv[2]);
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(u"Material"_s);
    // The application chooses its renderer as the host does; the peers keep Qt's default.
    if (app) quenvo::host::chooseSceneGraphBackend();
    PluginRegistry plugins;
    quenvo::host::registerPlatformPlugins(plugins);

    QQmlApplicationEngine engine;
    plugins.attachTo(engine);
    engine.addImportPath(dataFolder);
    const QByteArray source =
        app       ? "import Quenvo.App\nMain {}\n"
        : ticking ? "import QtQuick\nimport QtQuick.Controls\n"
                    "ApplicationWindow { property int seconds: 0\n"
                    " Timer { interval: 1000; repeat: true; running: true;"
                    " onTriggered: seconds++ }\n"
                    " Label { anchors.centerIn: parent; text: \"Quenvo Auth \" + seconds } }\n"
                  : "import QtQuick\nimport QtQuick.Controls\n"
                    "ApplicationWindow { Label { anchors.centerIn: parent;"
                    " text: \"Quenvo Auth\" } }\n";
    engine.loadData(source, QUrl::fromLocalFile(QDir(dataFolder).filePath(u"boot.qml"_s)));
    if (engine.rootObjects().isEmpty()) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window) return 1;
    window->setTitle(u"Quenvo Auth"_s);
    window->setPosition(10, 10);
    window->resize(1280, 720);
    if (ticking) {
        window->show();
        return QGuiApplication::exec();
    }

    // The scene holds what is to be seen once a synchronisation ran after it was there; the
    // frame swapped after that synchronisation is the one that shows it.
    std::atomic<bool> ready = !app;
    std::atomic<bool> synced = false;
    std::atomic<bool> reported = false;
    QObject *appObject = app ? window->property("app").value<QObject *>() : nullptr;
    auto checkRoute = [&] {
        if (appObject && appObject->property("route").toInt() == lockRoute) ready = true;
    };
    if (appObject) QObject::connect(appObject, SIGNAL(changed()), window, SLOT(update()));
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, checkRoute,
                     Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [&] {
            if (ready) synced = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (!synced || reported.exchange(true)) return;
            const long long at = monotonicNanoseconds();
            QMetaObject::invokeMethod(
                &application,
                [at] {
                    std::printf("%lld %lld\n", at, residentKib());
                    std::fflush(stdout);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    window->show();
    return QGuiApplication::exec();
}
