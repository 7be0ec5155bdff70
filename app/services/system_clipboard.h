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
    // True while the clipboard still holds `text`; false once the user or another program
    // has put something else there.
    virtual bool holds(const QString &text) const = 0;
};

// The clipboard of the running QGuiApplication.
class GuiClipboard final : public SystemClipboard {
public:
    QCoro::Task<> setText(QString text) override;
    bool holds(const QString &text) const override;

private:
    // The platform tells whether the clipboard still holds this application's data, so that
    // another program's need not be fetched to be told apart.
    bool _tracksOwnership = false;
};

} // namespace quenvo
