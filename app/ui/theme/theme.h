#pragma once

#include "theme/colour_schemes.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quenvo {

class DesktopColourScheme;

// The colours and text styles of every view: the Material 3 schemes of the seed colour and
// the Material 3 type scale, so no view spells a colour or a font size of its own. `dark`
// follows the system's setting until someone sets it: the platform palette's lightness, and
// once followDesktop() is called the desktop's own preference where it states one (on Linux
// the desktop portal's), live.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)

    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY changed)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
    Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
    // What a modal dialog lays over the window: the scrim at 32 %.
    Q_PROPERTY(QColor modalScrim READ modalScrim NOTIFY changed)

    Q_PROPERTY(QFont headlineLarge READ headlineLarge CONSTANT)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium CONSTANT)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall CONSTANT)
    Q_PROPERTY(QFont titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(QFont titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(QFont titleSmall READ titleSmall CONSTANT)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(QFont bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(QFont labelLarge READ labelLarge CONSTANT)
    Q_PROPERTY(QFont labelMedium READ labelMedium CONSTANT)
    Q_PROPERTY(QFont labelSmall READ labelSmall CONSTANT)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
    // The widest that lists, forms and sheets grow in a wide window; they stay centred.
    Q_PROPERTY(int contentMaxWidth READ contentMaxWidth CONSTANT)

public:
    explicit Theme(QObject *parent = nullptr);

    bool dark() const { return _dark; }
    void setDark(bool dark);
    // The application follows the desktop; views shown by tests keep to the palette.
    void followDesktop();

    QColor primary() const { return role(&theme::ColourScheme::primary); }
    QColor onPrimary() const { return role(&theme::ColourScheme::onPrimary); }
    QColor primaryContainer() const { return role(&theme::ColourScheme::primaryContainer); }
    QColor onPrimaryContainer() const { return role(&theme::ColourScheme::onPrimaryContainer); }
    QColor secondary() const { return role(&theme::ColourScheme::secondary); }
    QColor secondaryContainer() const { return role(&theme::ColourScheme::secondaryContainer); }
    QColor onSecondaryContainer() const { return role(&theme::ColourScheme::onSecondaryContainer); }
    QColor error() const { return role(&theme::ColourScheme::error); }
    QColor onError() const { return role(&theme::ColourScheme::onError); }
    QColor errorContainer() const { return role(&theme::ColourScheme::errorContainer); }
    QColor onErrorContainer() const { return role(&theme::ColourScheme::onErrorContainer); }
    QColor surface() const { return role(&theme::ColourScheme::surface); }
    QColor onSurface() const { return role(&theme::ColourScheme::onSurface); }
    QColor onSurfaceVariant() const { return role(&theme::ColourScheme::onSurfaceVariant); }
    QColor surfaceContainerLow() const { return role(&theme::ColourScheme::surfaceContainerLow); }
    QColor surfaceContainer() const { return role(&theme::ColourScheme::surfaceContainer); }
    QColor surfaceContainerHigh() const { return role(&theme::ColourScheme::surfaceContainerHigh); }
    QColor surfaceContainerHighest() const {
        return role(&theme::ColourScheme::surfaceContainerHighest);
    }
    QColor inverseSurface() const { return role(&theme::ColourScheme::inverseSurface); }
    QColor inverseOnSurface() const { return role(&theme::ColourScheme::inverseOnSurface); }
    QColor outline() const { return role(&theme::ColourScheme::outline); }
    QColor outlineVariant() const { return role(&theme::ColourScheme::outlineVariant); }
    QColor scrim() const { return role(&theme::ColourScheme::scrim); }
    QColor modalScrim() const {
        QColor colour = scrim();
        colour.setAlphaF(0.32f);
        return colour;
    }

    static QFont headlineLarge() { return style(32, 400, 0.0); }
    static QFont headlineMedium() { return style(28, 400, 0.0); }
    static QFont headlineSmall() { return style(24, 400, 0.0); }
    static QFont titleLarge() { return style(22, 400, 0.0); }
    static QFont titleMedium() { return style(16, 500, 0.15); }
    static QFont titleSmall() { return style(14, 500, 0.1); }
    static QFont bodyLarge() { return style(16, 400, 0.5); }
    static QFont bodyMedium() { return style(14, 400, 0.25); }
    static QFont bodySmall() { return style(12, 400, 0.4); }
    static QFont labelLarge() { return style(14, 500, 0.1); }
    static QFont labelMedium() { return style(12, 500, 0.5); }
    static QFont labelSmall() { return style(11, 500, 0.5); }
    static QString iconFontFamily();
    static int contentMaxWidth() { return 720; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool systemIsDark() const;
    void followSystem();

    QColor role(quint32 theme::ColourScheme::*member) const {
        const auto &scheme = _dark ? theme::darkScheme : theme::lightScheme;
        return QColor::fromRgba(scheme.*member);
    }
    // Size in logical pixels, weight on the CSS scale, letter spacing in logical pixels.
    static QFont style(int pixelSize, int weight, double letterSpacing);

    bool _dark = false;
    bool _setByHand = false;
    // Where the desktop tells its preference; none before followDesktop() and on Windows.
    DesktopColourScheme *_desktop = nullptr;
};

} // namespace quenvo
