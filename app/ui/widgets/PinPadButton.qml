import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quenvo.Ui

// One digit of the PIN pad: a round button. It never takes the keyboard focus from the pad.
RoundButton {
    property string digit

    width: 72
    height: 72
    text: digit
    font: Theme.headlineSmall
    focusPolicy: Qt.NoFocus
    Material.foreground: Theme.onSurface
    // A flat tonal circle (Material 3), darker while pressed.
    background: Rectangle {
        radius: width / 2
        color: parent.down ? Theme.outlineVariant : Theme.surfaceContainerHighest
    }
    Accessible.name: digit
    Accessible.onPressAction: clicked()
}
