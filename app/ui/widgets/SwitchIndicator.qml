import QtQuick
import Quenvo.Ui

// The Material 3 switch as drawn at the end of a row: the track and its handle, on or off;
// the row it sits in takes the clicks and the keyboard, and fades it when disabled.
Item {
    id: indicator

    property bool checked: false
    property bool down: false

    implicitWidth: 52
    implicitHeight: 32
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: indicator.checked ? Theme.primary : Theme.surfaceContainerHighest
        border.width: indicator.checked ? 0 : 2
        border.color: Theme.outline
    }
    Rectangle {
        readonly property real size: indicator.down ? 28 : indicator.checked ? 24 : 16

        width: size
        height: size
        radius: size / 2
        anchors.verticalCenter: parent.verticalCenter
        x: indicator.checked ? indicator.width - 16 - size / 2 : 16 - size / 2
        color: indicator.checked ? Theme.onPrimary : Theme.outline

        Behavior on x {
            NumberAnimation {
                duration: 150
                easing.type: Easing.OutCubic
            }
        }
    }
}
