#pragma once

#include "framework/components.h"
#include "framework/pending_result.h"

#include <QCoroTask>
#include <QMetaEnum>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace quenvo {

// How long a notice stays at the bottom of the window; the copy notice is shorter.
inline constexpr std::chrono::milliseconds noticeDuration{4000};
inline constexpr std::chrono::milliseconds copyNoticeDuration{2000};

// What the window offers the flows of the screens: dialogs, bottom sheets and pages opened
// from C++ and awaited, notices, and closing a page with its answer. The window implements it in
// QML (WindowUiHost); flow tests give a scripted one.
class UiHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window provides its host")
    // How much of the window's bottom the notice now shown covers, 0 while none is; the
    // window's notice bar sets it, and floating buttons move up by it.
    Q_PROPERTY(
        qreal noticeHeight READ noticeHeight WRITE setNoticeHeight NOTIFY noticeHeightChanged)

public:
    enum class Presentation { dialog, sheet, page };
    // What the open dialog is for: its title, its filter's label and the folder it opens in.
    enum class FileKind { file, qrImage };
    Q_ENUM(FileKind)

    struct Request {
        Presentation presentation = Presentation::dialog;
        Component component = Component::confirmDialog;
        QVariantMap properties;
        // Whether a click outside the dialog or sheet closes it (as a dismissal).
        bool dismissible = true;
    };

    using QObject::QObject;

    qreal noticeHeight() const { return _noticeHeight; }
    void setNoticeHeight(qreal height);

    // Shows the component and completes with its result; none when it was dismissed or
    // destroyed without one. Always completes.
    virtual QCoro::Task<std::optional<QVariant>> open(Request request) = 0;
    // Hides the notice now shown, if any, and shows `message` for `duration`.
    virtual void showNotice(QString message, std::chrono::milliseconds duration) = 0;
    // Shows `message` for `duration` once the notice now shown, and those waiting before it,
    // have gone.
    virtual void queueNotice(QString message, std::chrono::milliseconds duration) = 0;
    // The system's open dialog for one file of the `kind`; the chosen path, none when
    // cancelled. It lists only files with the `extensions` (without the dot), or all files when
    // there are none.
    virtual QCoro::Task<std::optional<QString>> pickFile(QStringList extensions, FileKind kind) = 0;
    // The same dialog letting the user choose several files at once: their paths in the order
    // the dialog gives them, empty when cancelled. Qt's own dialog, shown where the system has
    // none, takes one file only.
    virtual QCoro::Task<QStringList> pickFiles(QStringList extensions, FileKind kind) = 0;
    // The system's save dialog suggesting `fileName`; the chosen path, none when cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString fileName) = 0;
    // Closes the page that holds the screen state `screen`; the flow that pushed it gets
    // `answer`.
    virtual void finish(QObject *screen, std::optional<QVariant> answer) = 0;
    // Closes and discards every dialog and sheet shown; the flows waiting on them get none.
    virtual void closeAll() = 0;

Q_SIGNALS:
    void noticeHeightChanged();

private:
    qreal _noticeHeight = 0;
};

// What a flow knows of where it runs: its screen (gone once the screen is destroyed) and the
// window's host. Flows check mounted() after every co_await and end silently when it is false.
class ScreenContext {
public:
    ScreenContext(QObject *screen, UiHost *host)
        : _screen(screen)
        , _host(host) {}

    bool mounted() const { return !_screen.isNull(); }
    UiHost *host() const { return _host.data(); }

private:
    QPointer<QObject> _screen;
    QPointer<UiHost> _host;
};

struct ConfirmOptions {
    QString title;
    QString text;
    QString cancelText;
    QString confirmText;
    // The confirming button's text in the error colour.
    bool destructive = false;
    // The confirming button as a filled button.
    bool filled = false;
    // A click outside closes the dialog, answering no. Escape always answers no.
    bool dismissible = true;
};

// A yes/no dialog; anything but the confirming button answers no.
QCoro::Task<bool> confirm(ScreenContext ctx, ConfirmOptions options);
QCoro::Task<std::optional<QVariant>> showDialog(ScreenContext ctx, Component component,
                                                QVariantMap properties, bool dismissible = true);
QCoro::Task<std::optional<QVariant>> showSheet(ScreenContext ctx, Component component,
                                               QVariantMap properties);
// Completes when the page is closed, with what it answered.
QCoro::Task<std::optional<QVariant>> push(ScreenContext ctx, Component component,
                                          QVariantMap properties);
// The notice helper: replaces the notice on screen by `message` for `duration`.
void snack(const ScreenContext &ctx, const QString &message,
           std::chrono::milliseconds duration = noticeDuration);

// The choice a sheet or menu answered (its rows name the values of `Choice`, a Q_ENUM), none
// when it was closed without one.
template<typename Choice> std::optional<Choice> choiceOf(const std::optional<QVariant> &answer) {
    bool isNumber = false;
    const int value = answer ? answer->toInt(&isNumber) : 0;
    if (!isNumber || !QMetaEnum::fromType<Choice>().valueToKey(value)) return std::nullopt;
    return static_cast<Choice>(value);
}

} // namespace quenvo
