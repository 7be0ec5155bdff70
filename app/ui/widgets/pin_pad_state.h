#pragma once

#include "framework/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quenvo {

// The screen that shows a PIN pad: it receives the six digits and decides what they mean.
class PinPadOwner : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen state owns the pad")

public:
    using ScreenState::ScreenState;
    // The pad's onCompleted: runs while the pad is busy.
    virtual QCoro::Task<> onPinCompleted(QString pin) = 0;
};

// The PIN pad's digits and busy state. It collects up to six digits, hands them to the owner
// once the sixth arrives, and clears itself when the owner is done, whatever the outcome.
class PinPadState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quenvo::PinPadOwner *owner READ owner WRITE setOwner NOTIFY ownerChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(int enteredCount READ enteredCount NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString dotsLabel READ dotsLabel NOTIFY changed)

public:
    static constexpr int digitCount = 6;

    explicit PinPadState(QObject *parent = nullptr);

    PinPadOwner *owner() const { return _owner; }
    void setOwner(PinPadOwner *owner);
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);
    int enteredCount() const { return int(_digits.size()); }
    bool busy() const { return _busy; }
    // "Wpisano 2 z 6 cyfr"
    QString dotsLabel() const;

    // Appends one digit; at the sixth, runs the owner's onCompleted. An error of the owner
    // passes on after the pad has cleared itself.
    QCoro::Task<> add(QString digit);
    Q_INVOKABLE void backspace();
    // A key-down event: a single ASCII digit character or Backspace; answers whether the pad
    // took the key. Repeats of a held key are not taken.
    Q_INVOKABLE bool handleKey(int key, const QString &text, bool autoRepeat);
    // A digit button: add() without waiting for it.
    Q_INVOKABLE void press(const QString &digit);
    // A fresh pad, as for a new stage of the owner: no digits, not busy. A submission still
    // running for the previous stage no longer touches the pad.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void changed();
    void ownerChanged();
    void enabledChanged();

private:
    QPointer<PinPadOwner> _owner;
    bool _enabled = true;
    QString _digits;
    bool _busy = false;
    // Changes with every reset, so that a late submission recognises a new stage.
    quint64 _generation = 0;
};

} // namespace quenvo
