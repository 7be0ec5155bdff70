#include "framework/window_ui_host.h"

#include <QDir>
#include <QFileInfo>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSequentialIterable>
#include <QStandardPaths>
#include <QWindow>
#include <QtDebug>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

constexpr char windowProperty[] = "quenvoUiHost";

// Dialogs and sheets are popups over the window's content.
QVariantMap shownProperties(QVariantMap properties, bool dismissible, QQuickWindow *window) {
    properties.insert(u"parent"_s, QVariant::fromValue(window ? window->contentItem() : nullptr));
    properties.insert(u"dismissible"_s, dismissible);
    return properties;
}

// The user's folder for such files, or the home folder where the system names none or it does
// not exist: Qt's own dialog would otherwise open in the process's working folder.
QUrl startFolder(QStandardPaths::StandardLocation location) {
    const QString folder = QStandardPaths::writableLocation(location);
    const bool exists = !folder.isEmpty() && QFileInfo(folder).isDir();
    return QUrl::fromLocalFile(exists ? folder : QDir::homePath());
}

// The local path of the file a dialog accepted; empty for anything else. Qt's own dialog
// answers a name typed in its save dialog as a bare path without the file scheme.
QString localPath(const QUrl &url) {
    if (url.isLocalFile()) return url.toLocalFile();
    const QString path = url.path(QUrl::FullyDecoded);
    return url.scheme().isEmpty() && QDir::isAbsolutePath(path) ? path : QString();
}

// The open dialog for files with the `extensions` (all files without), named after the `kind`.
QVariantMap openDialogProperties(const QStringList &extensions, UiHost::FileKind kind) {
    QStringList shown;
    for (const QString &extension : extensions)
        shown.append(u"*."_s + extension.toLower());
    shown.removeDuplicates();
    QStringList patterns = shown;
#ifndef Q_OS_WIN
    // The dialogs of Linux match case-sensitively; a camera names its photos IMG_0001.JPG.
    for (const QString &extension : extensions)
        patterns.append(u"*."_s + extension.toUpper());
    patterns.removeDuplicates();
#endif
    const bool image = kind == UiHost::FileKind::qrImage;
    const QString name = image ? u"Obrazy"_s : u"Pliki"_s;
    // Without a filter of its own the dialog lists every file. Qt's own dialog shows the
    // filter as it is written, so it is shown there without the upper-case twins.
    const QStringList filters = patterns.isEmpty()
                                    ? QStringList()
                                    : QStringList{name + u" ("_s + patterns.join(u' ') + u')'};
    const QString filterLabel =
        shown.isEmpty() ? u"Wszystkie pliki (*)"_s : name + u" ("_s + shown.join(u' ') + u')';
    const QUrl folder =
        startFolder(image ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation);
    return {
        {u"saving"_s, false},
        {u"title"_s, image ? u"Wybierz obraz z kodem QR"_s : u"Wybierz plik"_s},
        {u"nameFilters"_s, filters},
        {u"filterLabel"_s, filterLabel},
        {u"currentFolder"_s, folder},
    };
}

// The local path of the one file a dialog accepted, none when it was cancelled.
std::optional<QString> onePath(const std::optional<QVariant> &answer) {
    const QString path = answer ? localPath(answer->toUrl()) : QString();
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

// The local paths of the files a dialog accepted, in its order; a dialog answers a list of
// URLs, which QML may hand on as a script value.
QStringList localPaths(QVariant answer) {
    if (answer.metaType() == QMetaType::fromType<QJSValue>())
        answer = answer.value<QJSValue>().toVariant();
    QStringList paths;
    if (answer.metaType() == QMetaType::fromType<QUrl>()) answer = QVariantList{answer};
    if (!answer.canConvert<QSequentialIterable>()) return paths;
    const QSequentialIterable urls = answer.value<QSequentialIterable>();
    for (const QVariant &url : urls) {
        const QString path = localPath(url.toUrl());
        if (!path.isEmpty()) paths.append(path);
    }
    return paths;
}

// Qt's own file dialog, which it shows as a popup of the window where the platform has no
// dialog: the one open now, if any.
QObject *openQtFileDialog(QQuickWindow *window) {
    if (!window) return nullptr;
    const QObjectList children = window->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->inherits("QQuickFileDialogImpl") && (*it)->property("visible").toBool())
            return *it;
    }
    return nullptr;
}

} // namespace

WindowUiHost::WindowUiHost(QObject *parent)
    : UiHost(parent)
    , _ownTimers(std::make_unique<QtTimerSource>())
    , _timers(_ownTimers.get()) {}

WindowUiHost::~WindowUiHost() {
    _noticeTimer.cancel();
    for (auto &pending : _pagesRequested)
        pending.finish(std::nullopt);
    for (auto &pending : _shown)
        pending.finish(std::nullopt);
}

void WindowUiHost::setWindow(QQuickWindow *window) {
    if (_window == window) return;
    if (_window) _window->setProperty(windowProperty, QVariant());
    _window = window;
    if (window)
        window->setProperty(windowProperty, QVariant::fromValue(QPointer<WindowUiHost>(this)));
    Q_EMIT windowChanged();
}

WindowUiHost *WindowUiHost::of(const QQuickWindow *window) {
    return window ? window->property(windowProperty).value<QPointer<WindowUiHost>>().data()
                  : nullptr;
}

QCoro::Task<std::optional<QVariant>> WindowUiHost::open(Request request) {
    return openFile(request.presentation, componentUrl(request.component),
                    std::move(request.properties), request.dismissible);
}

QCoro::Task<std::optional<QVariant>> WindowUiHost::openFile(Presentation presentation, QUrl url,
                                                            QVariantMap properties,
                                                            bool dismissible) {
    PendingResult pending;
    if (presentation == Presentation::page) {
        const int id = _nextPageRequest++;
        _pagesRequested.insert(id, pending);
        Q_EMIT pageRequested(id, url, properties);
        // Nobody pushed it: there is nothing to wait for.
        if (_pagesRequested.contains(id)) _pagesRequested.take(id).finish(std::nullopt);
    } else if (QObject *shown = _create(url, shownProperties(properties, dismissible, _window))) {
        _watch(shown, pending);
    } else {
        pending.finish(std::nullopt);
    }
    // Nothing of this host is touched after the wait: it may be gone by then.
    co_return co_await pending;
}

QCoro::Task<std::optional<QString>> WindowUiHost::pickFile(QStringList extensions, FileKind kind) {
    QVariantMap properties = openDialogProperties(extensions, kind);
    const std::optional<QVariant> answer = co_await _showFileDialog(std::move(properties));
    co_return onePath(answer);
}

QCoro::Task<QStringList> WindowUiHost::pickFiles(QStringList extensions, FileKind kind) {
    QVariantMap properties = openDialogProperties(extensions, kind);
    properties.insert(u"multiple"_s, true);
    const std::optional<QVariant> answer = co_await _showFileDialog(std::move(properties));
    co_return answer ? localPaths(*answer) : QStringList();
}

QCoro::Task<std::optional<QString>> WindowUiHost::saveFile(QString fileName) {
    const QUrl folder = startFolder(QStandardPaths::DocumentsLocation);
    const QUrl suggested = QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(fileName));
    QVariantMap properties{
        {u"saving"_s, true},
        {u"title"_s, u"Zapisz plik"_s},
        {u"filterLabel"_s, u"Wszystkie pliki (*)"_s},
        {u"currentFolder"_s, folder},
        {u"suggestedFile"_s, suggested},
    };
    const std::optional<QVariant> answer = co_await _showFileDialog(std::move(properties));
    co_return onePath(answer);
}

QCoro::Task<std::optional<QVariant>> WindowUiHost::_showFileDialog(QVariantMap properties) {
    PendingResult pending;
    properties.insert(u"parentWindow"_s, QVariant::fromValue<QWindow *>(_window.data()));
    if (QObject *dialog = _create(componentUrl(Component::systemFileDialog), properties)) {
        _watch(dialog, pending);
        // The dialog styles Qt's own like the application's dialogs. Qt keeps it in the window
        // after use; it goes with the dialog that opened it.
        if (QObject *own = openQtFileDialog(_window)) {
            dialog->setProperty("fallback", QVariant::fromValue(own));
            connect(dialog, &QObject::destroyed, own, &QObject::deleteLater);
        }
    } else {
        pending.finish(std::nullopt);
    }
    co_return co_await pending;
}

QObject *WindowUiHost::_create(const QUrl &url, const QVariantMap &properties) {
    QQmlEngine *engine = qmlEngine(this);
    if (!engine || !_window) return nullptr;
    QQmlComponent component(engine, url, QQmlComponent::PreferSynchronous);
    QObject *shown = component.createWithInitialProperties(properties, qmlContext(this));
    // A component of our own that does not load is a build fault, not a user's problem.
    if (!shown) qWarning().noquote() << component.errorString();
    return shown;
}

void WindowUiHost::_watch(QObject *shown, const PendingResult &pending) {
    shown->setParent(this);
    _shown.insert(shown, pending);
    if (shown->metaObject()->indexOfSignal("finished(QVariant)") >= 0)
        connect(shown, SIGNAL(finished(QVariant)), this, SLOT(_onFinished(QVariant)));
    connect(shown, &QObject::destroyed, this, [this, shown] { _finish(shown, std::nullopt); });
}

void WindowUiHost::_finish(QObject *shown, std::optional<QVariant> result) {
    if (auto it = _shown.find(shown); it != _shown.end()) {
        PendingResult pending = *it;
        _shown.erase(it);
        pending.finish(std::move(result));
    }
}

void WindowUiHost::_onFinished(const QVariant &result) {
    // The dialog or sheet has closed itself.
    QObject *shown = sender();
    _finish(shown, result.isValid() && !result.isNull() ? std::optional(result) : std::nullopt);
    shown->deleteLater();
}

void WindowUiHost::attachPage(int request, QObject *page) {
    if (!_pagesRequested.contains(request)) return;
    PendingResult pending = _pagesRequested.take(request);
    if (!page) {
        pending.finish(std::nullopt);
        return;
    }
    _shown.insert(page, pending);
    connect(page, &QObject::destroyed, this, [this, page] { _finish(page, std::nullopt); });
}

void WindowUiHost::showNotice(QString message, std::chrono::milliseconds duration) {
    _notice = std::move(message);
    _noticeVisible = true;
    Q_EMIT noticeChanged();
    _noticeTimer = _timers->singleShot(duration, [this] { hideNotice(); });
}

void WindowUiHost::queueNotice(QString message, std::chrono::milliseconds duration) {
    if (!_noticeVisible && _queuedNotices.empty()) {
        showNotice(std::move(message), duration);
        return;
    }
    _queuedNotices.emplace_back(std::move(message), duration);
}

void WindowUiHost::hideNotice() {
    _noticeTimer.cancel();
    if (!_noticeVisible) return;
    _noticeVisible = false;
    Q_EMIT noticeChanged();
    if (!_queuedNotices.empty()) {
        auto [message, duration] = std::move(_queuedNotices.front());
        _queuedNotices.pop_front();
        showNotice(std::move(message), duration);
    }
}

void WindowUiHost::closeAll() {
    // Pages belong to the window's navigation, which discards them itself.
    const QList<QObject *> shown = _shown.keys();
    for (QObject *object : shown) {
        if (qobject_cast<QQuickItem *>(object)) continue;
        if (object->metaObject()->indexOfMethod("close()") >= 0)
            QMetaObject::invokeMethod(object, "close");
        _finish(object, std::nullopt);
        object->deleteLater();
    }
}

void WindowUiHost::finish(QObject *screen, std::optional<QVariant> answer) {
    // A screen state sits inside its view: the page is an item around it.
    QQuickItem *inside = nullptr;
    for (QObject *object = screen; object; object = object->parent()) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && !inside) inside = item;
        if (item && _shown.contains(item)) {
            _finish(item, std::move(answer));
            break;
        }
    }
    // The window pops the page if it is the one on top.
    if (inside) Q_EMIT closeRequested(inside);
}

} // namespace quenvo
