#pragma once

#include "core/timer_source.h"
#include "framework/ui_host.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <memory>

namespace quenvo {

// The window's UiHost. Dialogs and sheets are created over the window's content and answer
// with their `finished(var result)` signal; pages are pushed by the window's own navigation
// (it answers pageRequested with attachPage) and answer through their state's finish(). One
// destroyed without answering answers none, so no flow waits forever.
class WindowUiHost : public UiHost {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeVisible READ noticeVisible NOTIFY noticeChanged)

public:
    explicit WindowUiHost(QObject *parent = nullptr);
    ~WindowUiHost() override;

    QQuickWindow *window() const { return _window; }
    // The screens shown in `window` find this host there (of()).
    void setWindow(QQuickWindow *window);
    // The host of `window`, null when it has none.
    static WindowUiHost *of(const QQuickWindow *window);
    QString notice() const { return _notice; }
    bool noticeVisible() const { return _noticeVisible; }
    // Notices time out on this source; by default on the Qt event loop.
    void setTimerSource(TimerSource &timers) { _timers = &timers; }

    QCoro::Task<std::optional<QVariant>> open(Request request) override;
    // As open(), for a QML file that is not one of the module's components (a test's own).
    QCoro::Task<std::optional<QVariant>> openFile(Presentation presentation, QUrl url,
                                                  QVariantMap properties, bool dismissible = true);
    void showNotice(QString message, std::chrono::milliseconds duration) override;
    void queueNotice(QString message, std::chrono::milliseconds duration) override;
    void finish(QObject *screen, std::optional<QVariant> answer) override;
    void closeAll() override;
    // The three open framework/SystemFileDialog.qml, a child of this host named "fileDialog";
    // it answers with what it accepted, as the other shown components answer. Images are
    // picked in the user's pictures folder, other files in the documents folder, where saves
    // go too.
    QCoro::Task<std::optional<QString>> pickFile(QStringList extensions, FileKind kind) override;
    QCoro::Task<QStringList> pickFiles(QStringList extensions, FileKind kind) override;
    QCoro::Task<std::optional<QString>> saveFile(QString fileName) override;

    // The window's answer to pageRequested: the page it pushed (null when it could not).
    Q_INVOKABLE void attachPage(int request, QObject *page);
    Q_INVOKABLE void hideNotice();

Q_SIGNALS:
    void windowChanged();
    void noticeChanged();
    void pageRequested(int request, const QUrl &component, const QVariantMap &properties);
    // Asks the window to close the page that holds `item` if it is the one on top.
    void closeRequested(QQuickItem *item);

private Q_SLOTS:
    void _onFinished(const QVariant &result);

private:
    QObject *_create(const QUrl &url, const QVariantMap &properties);
    QCoro::Task<std::optional<QVariant>> _showFileDialog(QVariantMap properties);
    void _watch(QObject *shown, const PendingResult &pending);
    void _finish(QObject *shown, std::optional<QVariant> result);

    QPointer<QQuickWindow> _window;
    QString _notice;
    bool _noticeVisible = false;
    std::unique_ptr<QtTimerSource> _ownTimers;
    TimerSource *_timers = nullptr;
    Timer _noticeTimer;
    std::deque<std::pair<QString, std::chrono::milliseconds>> _queuedNotices;
    QHash<QObject *, PendingResult> _shown;
    QHash<int, PendingResult> _pagesRequested;
    int _nextPageRequest = 1;
};

} // namespace quenvo
