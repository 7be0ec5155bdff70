/*
 * Decides whether the dark or the light scheme applies and builds the fonts of the type scale.
 * Palette changes and the desktop's signal both lead to followSystem(), which does nothing once
 * setDark() has been called.
 */
#include "theme/theme.h"

#ifndef Q_OS_WIN
#include "theme/desktop_colour_scheme.h"
#endif

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

// Qt 6.4 has no colour-scheme query; a dark system palette is the system's dark setting.
bool paletteIsDark() {
    // Lightness runs from 0 to 255: a window colour of #202020 has 32 and counts as dark, #f0f0f0
    // has 240 and counts as light.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}

} // namespace

Theme::Theme(QObject *parent)
    : QObject(parent)
    , _dark(paletteIsDark()) {
    if (qApp) qApp->installEventFilter(this);
}

void Theme::setDark(bool dark) {
    // Set before the comparison, so choosing the value already shown also stops following the
    // system.
    _setByHand = true;
    if (_dark == dark) return;
    _dark = dark;
    Q_EMIT changed();
}

void Theme::followDesktop() {
#ifndef Q_OS_WIN
    if (_desktop) return;
    _desktop = new DesktopColourScheme(this);
    connect(_desktop, &DesktopColourScheme::changed, this, &Theme::followSystem);
    // The new object read the preference in its constructor, before the connection existed, so
    // that first value has to be fetched here.
    followSystem();
#endif
}

bool Theme::systemIsDark() const {
#ifndef Q_OS_WIN
    // A desktop without a preference leaves the decision to the palette.
    if (_desktop)
        if (const std::optional<bool> prefersDark = _desktop->prefersDark()) return *prefersDark;
#endif
    return paletteIsDark();
}

void Theme::followSystem() {
    if (_setByHand) return;
    const bool dark = systemIsDark();
    if (dark == _dark) return;
    _dark = dark;
    Q_EMIT changed();
}

QString Theme::iconFontFamily() {
    return u"Material Icons"_s;
}

bool Theme::eventFilter(QObject *watched, QEvent *event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) followSystem();
    // The event is only observed; the base class returns false, so the application still handles
    // it.
    return QObject::eventFilter(watched, event);
}

QFont Theme::style(int pixelSize, int weight, double letterSpacing) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    // Material 3 writes labels in sentence case; the Quick Controls style would capitalise.
    font.setCapitalization(QFont::MixedCase);
    return font;
}

} // namespace quenvo
