#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <optional>

namespace quenvo {

// The desktop's light or dark preference, from the desktop portal's settings
// (org.freedesktop.appearance color-scheme), kept current by the portal's SettingChanged
// signal. Read when it is made and again whenever a portal appears on the session bus; it
// starts none itself, so a session without one answers at once: no preference. Linux only.
class DesktopColourScheme : public QObject {
    Q_OBJECT

public:
    explicit DesktopColourScheme(QObject *parent = nullptr);

    // True for dark, false for light; none when the desktop prefers neither or no portal answers.
    std::optional<bool> prefersDark() const { return _prefersDark; }

    // The preference in a color-scheme value as the portal sends it (1 dark, 2 light, 0 or
    // anything else none), however deeply it is wrapped in variants.
    static std::optional<bool> darkFromColourScheme(const QVariant &value);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void _read();
    void _onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void _set(std::optional<bool> prefersDark);

    std::optional<bool> _prefersDark;
};

} // namespace quenvo
