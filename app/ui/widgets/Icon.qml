import QtQuick
import Quenvo.Ui

// One glyph of the Material icon font, by its ligature name ("lock", "fingerprint").
Text {
    property string name
    property real size: 24

    text: name
    color: Theme.onSurface
    font.family: Theme.iconFontFamily
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
