#pragma once

#include "framework/app_services.h"
#include "framework/ui_host.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quenvo {

// The C++ half of a screen: its view binds to a subclass's properties and forwards clicks to
// it, and it runs the screen's flows. Inside a view it works with the services provided to the
// view's engine and opens things through the host of the view's window; outside one (unit
// tests, the preview) both are attached. opened() runs once, when they are there.
class ScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)
    // For views that follow the window's notices (how much of the window they cover).
    Q_PROPERTY(quenvo::UiHost *host READ host NOTIFY changed)

public:
    explicit ScreenState(QObject *parent = nullptr);

    // A state without a view works with `services` and opens things through `host`. Opens it.
    void attach(AppServices &services, UiHost &host);

    // A state used before services were provided or attached is a programming error: fatal.
    AppServices &services() const;
    // The attached host, or that of the window the view is in; null while it is in none.
    UiHost *host() const;
    // Where a flow started now runs: this screen, while it exists, and its host.
    ScreenContext context();

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    // Something the view shows may have changed.
    void changed();

protected:
    // The screen appears, its services at hand.
    virtual void opened() {}
    // Closes this screen's page; the flow that pushed it gets `answer`.
    void finish(std::optional<QVariant> answer = std::nullopt);

private:
    void _open();

    mutable AppServices *_services = nullptr;
    QPointer<UiHost> _host;
    bool _opened = false;
};

} // namespace quenvo
