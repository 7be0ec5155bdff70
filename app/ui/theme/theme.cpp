#include "theme/theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

// Qt 6.4 has no colour-scheme query; a dark system palette is the system's dark setting.
bool systemIsDark() {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}

} // namespace

Theme::Theme(QObject *parent)
    : QObject(parent)
    , _dark(systemIsDark()) {
    if (qApp) qApp->installEventFilter(this);
}

void Theme::setDark(bool dark) {
    _setByHand = true;
    if (_dark == dark) return;
    _dark = dark;
    Q_EMIT changed();
}

QString Theme::iconFontFamily() {
    return u"Material Icons"_s;
}

bool Theme::eventFilter(QObject *watched, QEvent *event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !_setByHand) {
        const bool dark = systemIsDark();
        if (dark != _dark) {
            _dark = dark;
            Q_EMIT changed();
        }
    }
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
