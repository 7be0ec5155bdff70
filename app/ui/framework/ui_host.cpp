/*
 * Gives flows awaitable calls for opening dialogs, sheets and pages. confirm(), showDialog(),
 * showSheet() and push() each build a Request and send it through openIn() to the window's host,
 * whose answer comes back to the flow. snack() calls the host directly and has nothing to await.
 */
#include "framework/ui_host.h"

using namespace Qt::StringLiterals;

namespace quenvo {

void UiHost::setNoticeHeight(qreal height) {
    // qFuzzyCompare() compares relative to the smaller value, so it is unsuited to 0, the height
    // without a notice; adding 1 to both sides avoids that. An unchanged height emits no signal.
    if (qFuzzyCompare(_noticeHeight + 1, height + 1)) return;
    _noticeHeight = height;
    Q_EMIT noticeHeightChanged();
}

namespace {

QCoro::Task<std::optional<QVariant>> openIn(ScreenContext ctx, UiHost::Request request) {
    UiHost *host = ctx.host();
    // With the host or the screen gone nothing opens, and the caller gets the same empty answer as
    // after a dismissal.
    if (!host || !ctx.mounted()) co_return std::nullopt;
    co_return co_await host->open(std::move(request));
}

} // namespace

QCoro::Task<bool> confirm(ScreenContext ctx, ConfirmOptions options) {
    QVariantMap properties{
        {u"title"_s, options.title},
        {u"text"_s, options.text},
        {u"cancelText"_s, options.cancelText},
        {u"confirmText"_s, options.confirmText},
        {u"destructive"_s, options.destructive},
        {u"filled"_s, options.filled},
        {u"dismissible"_s, options.dismissible},
    };
    UiHost::Request request{UiHost::Presentation::dialog, Component::confirmDialog,
                            std::move(properties), options.dismissible};
    const std::optional<QVariant> answer = co_await openIn(ctx, std::move(request));
    // A missing answer counts as no, as does one that converts to false.
    co_return answer && answer->toBool();
}

QCoro::Task<std::optional<QVariant>> showDialog(ScreenContext ctx, Component component,
                                                QVariantMap properties, bool dismissible) {
    UiHost::Request request{UiHost::Presentation::dialog, component, std::move(properties),
                            dismissible};
    co_return co_await openIn(ctx, std::move(request));
}

QCoro::Task<std::optional<QVariant>> showSheet(ScreenContext ctx, Component component,
                                               QVariantMap properties) {
    UiHost::Request request{UiHost::Presentation::sheet, component, std::move(properties), true};
    co_return co_await openIn(ctx, std::move(request));
}

QCoro::Task<std::optional<QVariant>> push(ScreenContext ctx, Component component,
                                          QVariantMap properties) {
    UiHost::Request request{UiHost::Presentation::page, component, std::move(properties), false};
    co_return co_await openIn(ctx, std::move(request));
}

void snack(const ScreenContext &ctx, const QString &message, std::chrono::milliseconds duration) {
    if (UiHost *host = ctx.host()) host->showNotice(message, duration);
}

} // namespace quenvo
