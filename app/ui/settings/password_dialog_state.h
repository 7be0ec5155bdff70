#pragma once

#include "framework/pending_result.h"
#include "framework/ui_host.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace quenvo {

// The C++ half of the backup password dialog. A backup flow makes one, opens the dialog over
// it and waits for a password the dialog accepts; the dialog then stays open and shows the
// flow's progress, with every button disabled, until the flow closes it (or ends).
class PasswordDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A backup flow opens the dialog over its state")
    // Asks for a new password twice (export) rather than once (import).
    Q_PROPERTY(bool confirm READ confirm CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    // Why the password was not accepted, empty while there is nothing to say.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // What the flow does with the accepted password, empty until then.
    Q_PROPERTY(QString progress READ progress NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit PasswordDialogState(bool confirm, QObject *parent = nullptr);
    // Titled `title` instead of the backup's.
    PasswordDialogState(bool confirm, QString title, QObject *parent = nullptr);
    // A dialog still open closes with its flow.
    ~PasswordDialogState() override;

    static QString defaultTitle();

    bool confirm() const { return _confirm; }
    QString title() const { return _title; }
    QString error() const { return _error; }
    QString progress() const { return _progress; }
    bool busy() const { return !_progress.isEmpty(); }

    // "OK", or Enter in the last field. With `confirm` the password must have at least 10
    // UTF-16 code units and equal `repeat`; otherwise any text is accepted as it is. Ignored
    // once a password has been accepted.
    Q_INVOKABLE void submit(const QString &password, const QString &repeat);

    // Opens the dialog over the screen of `ctx` and waits for the accepted password; none
    // when the dialog closed without one.
    QCoro::Task<std::optional<QString>> ask(ScreenContext ctx);
    // False once the dialog has closed, whoever closed it.
    bool isOpen() const { return _opened && !_closed.isFinished(); }
    // Shows that `what` is under way.
    void setProgress(QString what);
    // The accepted password did not do: the dialog says `why` and takes another one, which
    // nextPassword() waits for.
    void refuse(QString why);
    // After refuse(): the next accepted password; none when the dialog closed without one.
    QCoro::Task<std::optional<QString>> nextPassword();
    // Closes the dialog and waits until it has gone.
    QCoro::Task<> close();

Q_SIGNALS:
    void changed();
    // Asks the dialog to close.
    void closeRequested();

private:
    bool _confirm;
    QString _title;
    QString _error;
    QString _progress;
    bool _opened = false;
    // The password accepted, or none once the dialog closed without one; renewed by refuse(),
    // and shared with what watches the dialog, which ends the one current when it closes.
    std::shared_ptr<PendingResult> _accepted = std::make_shared<PendingResult>();
    PendingResult _closed;
};

} // namespace quenvo
