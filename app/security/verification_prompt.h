#pragma once

#include "platform/plugin_api/user_verification.h"

#include <QObject>
#include <QString>

namespace quenvo {

// A verification that the application shows itself, because the platform shows no prompt of
// its own (a fingerprint reader): the reason, the reader's latest request for another try, and
// a way to cancel. It lives while its verification runs; ended() says that it is over.
class VerificationPrompt : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString reason READ reason CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)

public:
    explicit VerificationPrompt(QString reason, QObject *parent = nullptr);

    QString reason() const { return _reason; }
    // What the reader last asked for, empty until it asks for another try.
    QString message() const { return _message; }
    // The verification still runs.
    bool active() const { return _active; }

    // What the platform reports; true for its first report, which is when the prompt must
    // be shown.
    bool report(platform::UserVerificationPrompt prompt);
    // The verification is over; ended() follows.
    void end();

    // Asks for the verification to end: the user cancelled, or its prompt went away.
    Q_INVOKABLE void cancel();

    // The text for each request of the reader; empty for the first, which the prompt's own
    // line already says.
    static QString messageFor(platform::UserVerificationPrompt prompt);

Q_SIGNALS:
    void changed();
    void cancelRequested();
    void ended();

private:
    QString _reason;
    QString _message;
    bool _active = true;
    bool _reported = false;
};

} // namespace quenvo
