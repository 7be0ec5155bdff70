import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quenvo.Ui

// One digit of the PIN pad: a round button. It never takes the keyboard focus from the pad.
RoundButton {
    id: button

    property string digit

    width: 72
    height: 72
    text: digit
    font: Theme.headlineSmall
    focusPolicy: Qt.NoFocus
    Material.foreground: Theme.onSurface
    // Dimmed as a whole while the pad takes no digits (a lock-out); the digit keeps its colour,
    // so it is not dimmed twice.
    opacity: enabled ? 1 : 0.38
    contentItem: Label {
        text: button.text
        font: button.font
        color: Theme.onSurface
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        // The button itself carries the name.
        Accessible.ignored: true
    }
    // A flat tonal circle (Material 3), darker while pressed.
    background: Rectangle {
        radius: width / 2
        color: parent.down ? Theme.outlineVariant : Theme.surfaceContainerHighest
    }
    Accessible.name: digit
    Accessible.onPressAction: clicked()
}
