#pragma once

#include <QCoroTask>
#include <QString>

#include <cstdint>

namespace quenvo {

// The operating system's clipboard, as far as the application uses it: setting its text, which
// is always a code, so it is marked to stay out of clipboard histories.
class SystemClipboard {
public:
    virtual ~SystemClipboard() = default;

    // Completes once the clipboard holds `text`; throws when the platform refuses.
    virtual QCoro::Task<> setText(QString text) = 0;
    // True while the clipboard still holds `text`; false once the user or another program
    // has put something else there.
    virtual bool holds(const QString &text) const = 0;
};

// The clipboard of the running QGuiApplication; on Windows the system's own, written directly,
// as Qt's cannot add the formats that keep a text out of the history.
class GuiClipboard final : public SystemClipboard {
public:
    QCoro::Task<> setText(QString text) override;
    bool holds(const QString &text) const override;

private:
    // The platform tells whether the clipboard still holds this application's data, so that
    // another program's need not be fetched to be told apart.
    bool _tracksOwnership = false;
#ifdef Q_OS_WIN
    // The clipboard's sequence number right after the last write.
    std::uint32_t _sequence = 0;
#endif
};

} // namespace quenvo
