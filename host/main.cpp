// The host: answers --version and --help, creates the application, registers the platform
// plug-ins, starts the engine with the application module from data/ beside the executable
// (installed on Linux: under the library folder) and shows its window once the first frame is
// drawn.
#include "host/command_line.h"
#include "host/platform_plugins.h"
#include "host/process_protection.h"
#include "host/scene_graph_backend.h"
#include "host/single_instance.h"
#include "platform/plugin_api/plugin_registry.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#ifdef Q_OS_WIN
#include "host/windows/windows_host_qt.h"
#endif
#ifdef Q_OS_LINUX
#include "host/linux/desktop_session.h"
#endif

using namespace Qt::StringLiterals;
using quenvo::platform::PluginRegistry;

namespace {

constexpr QPoint windowOrigin{10, 10};
constexpr QSize windowSize{1280, 720};

#ifdef Q_OS_LINUX
// In place of Qt's own words, which suggest reinstalling the application.
constexpr char noGraphicalSession[] =
    "Quenvo Auth potrzebuje sesji graficznej (X11 lub Wayland), ale nie znaleziono ekranu, "
    "na którym można otworzyć okno. Uruchom aplikację na pulpicie.\n";

// False when nothing could show a window: no display of either kind and no platform chosen.
bool windowSystemAvailable(int argc, char **argv) {
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(variable)) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

QtMessageHandler qtMessageHandler = nullptr;

// Installed only while the application object is created, where the one fatal message is
// that no window system could be reached (a display that is set but does not answer).
void whileCreatingApplication(QtMsgType type, const QMessageLogContext &context,
                              const QString &message) {
    if (type != QtFatalMsg) {
        qtMessageHandler(type, context, message);
        return;
    }
    std::fputs(noGraphicalSession, stderr);
    std::_Exit(1);
}
#endif

// The command line without the program name.
QStringList applicationArguments() {
#ifdef Q_OS_WIN
    // Split and converted by the system's rules, not by Qt's.
    return quenvo::host::windows::applicationArguments();
#else
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    return arguments;
#endif
}

// data/ beside the executable, as in the build folder and on Windows; where there is none, the
// installed module folder under the library folder.
QString moduleFolder() {
    const QDir executableFolder(QCoreApplication::applicationDirPath());
#ifdef QUENVO_INSTALLED_DATA_DIR
    if (!executableFolder.exists(u"data"_s))
        return QDir::cleanPath(
            executableFolder.filePath(QStringLiteral(QUENVO_INSTALLED_DATA_DIR)));
#endif
    return executableFolder.filePath(u"data"_s);
}

// Null when the module or its window cannot be created.
QQuickWindow *loadWindow(QQmlApplicationEngine &engine, const QStringList &arguments) {
    const QString dataFolder = moduleFolder();
    engine.addImportPath(dataFolder);
    engine.setInitialProperties({{u"arguments"_s, arguments}});
    // A file URL: it makes the load synchronous, and its failure visible right here.
    engine.loadData("import Quenvo.App\nMain {}\n",
                    QUrl::fromLocalFile(QDir(dataFolder).filePath(u"boot.qml"_s)));
    const QList<QObject *> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}

// Shown transparent and made opaque after the first frame, so the window never appears
// before its content.
void revealAfterFirstFrame(QQuickWindow &window) {
    window.setOpacity(0.0);
    auto revealed = std::make_shared<bool>(false);
    // Frames are swapped on the render thread; the window changes on this one.
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&window, revealed] {
            if (std::exchange(*revealed, true)) return;
            window.setOpacity(1.0);
        },
        Qt::QueuedConnection);
    window.show();
}

} // namespace

int main(int argc, char *argv[]) {
    quenvo::host::protectProcessMemory();
#ifdef Q_OS_WIN
    // Output goes to the console of whoever started the program, if there is one.
    quenvo::host::windows::attachConsole();
#endif
    if (const std::optional<int> status = quenvo::host::answerCommandLine(argc, argv))
        return *status;
#ifdef Q_OS_LINUX
    if (!windowSystemAvailable(argc, argv)) {
        std::fputs(noGraphicalSession, stderr);
        return 1;
    }
    quenvo::host::prepareDesktopSession();
    qtMessageHandler = qInstallMessageHandler(whileCreatingApplication);
#endif
    QGuiApplication application(argc, argv);
#ifdef Q_OS_LINUX
    qInstallMessageHandler(qtMessageHandler);
#endif
    quenvo::host::SingleInstance instance;
    if (const std::optional<int> exitCode = instance.start()) return *exitCode;
    // Before the engine exists: the style cannot change once controls are loaded, the
    // renderer once a window is made.
    QQuickStyle::setStyle(u"Material"_s);
    quenvo::host::chooseSceneGraphBackend();

    PluginRegistry plugins;
    quenvo::host::registerPlatformPlugins(plugins);

    int status = 0;
    {
        QQmlApplicationEngine engine;
        plugins.attachTo(engine);
        QQuickWindow *window = loadWindow(engine, applicationArguments());
        if (!window) return 1;
        window->setTitle(u"Quenvo Auth"_s);
#ifdef Q_OS_WIN
        // Placed for its monitor's DPI, with the system's title bar theme, before it shows.
        quenvo::host::windows::prepareMainWindow(
            *window, {windowOrigin.x(), windowOrigin.y(), windowSize.width(), windowSize.height()});
        quenvo::host::windows::TitleBarThemeFilter themeFilter(
            reinterpret_cast<HWND>(window->winId()));
        application.installNativeEventFilter(&themeFilter);
#else
        window->setPosition(windowOrigin);
        window->resize(windowSize);
#endif
        revealAfterFirstFrame(*window);
        instance.setWindow(window);
        status = QGuiApplication::exec();
    }
    return status;
}
