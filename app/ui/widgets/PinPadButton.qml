import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quenvo.App

// One digit of the PIN pad: a round button. It never takes the keyboard focus from the pad.
RoundButton {
    property string digit

    width: 72
    height: 72
    text: digit
    font: Theme.headlineSmall
    focusPolicy: Qt.NoFocus
    Material.background: Theme.surfaceContainerHighest
    Material.foreground: Theme.onSurface
    Material.elevation: 0
    Accessible.name: digit
    Accessible.onPressAction: clicked()
}
