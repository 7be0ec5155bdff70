#pragma once

#include "framework/components.h"
#include "framework/window_ui_host.h"
#include "support/fake_services.h"
#include "theme/theme.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

namespace quenvo::test {

// One window like the shell's (host, page stack, notice bar) on an engine that has the
// application module linked in, for showing one screen at a time.
class ScreenHarness {
public:
    // The process must have called ui::prepareApplication().
    ScreenHarness();
    ~ScreenHarness();

    QQmlEngine &engine() { return _engine; }
    QQuickWindow *window() const { return _window; }
    WindowUiHost *host() const;
    Theme *theme();
    // Waits until the window is shown and has the keyboard focus, as the user's window does;
    // false when it did not get there.
    bool activate();

    // The screens shown from now on work with `services`, which must outlive them.
    void provide(AppServices &services);
    // Shows the page `page` with `properties` in place of what is shown.
    QQuickItem *show(Component page, const QVariantMap &properties = {});
    // Like show(), but on top of what is shown, so that the screen can close itself.
    QQuickItem *pushOnTop(Component page, const QVariantMap &properties = {});
    // A view of the test's own (not of the module) on top, with only `properties`.
    QQuickItem *pushOnTop(const QUrl &url, const QVariantMap &properties = {});
    // The harness's own pad preview (PadPreview.qml).
    QQuickItem *showPad(const QVariantMap &properties = {});

private:
    QQuickItem *_push(const QUrl &url, const QVariantMap &properties,
                      const char *function = "showScreen");

    QQmlEngine _engine;
    QQuickWindow *_window = nullptr;
};

// A few sample accounts of every kind, added to the loaded list of `services`.
void addSampleAccounts(FakeServices &services);

} // namespace quenvo::test
