#pragma once

#include <QCoroTask>
#include <QString>

namespace quenvo {

// The operating system's clipboard, as far as the application uses it: setting its text.
class SystemClipboard {
public:
    virtual ~SystemClipboard() = default;

    // Completes once the clipboard holds `text`; throws when the platform refuses.
    virtual QCoro::Task<> setText(QString text) = 0;
};

// The clipboard of the running QGuiApplication.
class GuiClipboard final : public SystemClipboard {
public:
    QCoro::Task<> setText(QString text) override;
};

} // namespace quenvo
