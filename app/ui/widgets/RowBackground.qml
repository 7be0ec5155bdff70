import QtQuick
import QtQuick.Templates as T
import Quenvo.Ui

// The background of a list row: the state layer for hover and press, and a ring while the
// keyboard is on the row.
Item {
    id: background

    required property T.AbstractButton control
    // Where the row takes the focus from its view rather than from Tab.
    property bool focusRing: control.visualFocus

    implicitHeight: 56

    Rectangle {
        anchors.fill: parent
        color: Theme.onSurface
        opacity: background.control.down ? 0.12
                 : background.focusRing ? 0.1
                 : background.control.hovered ? 0.08 : 0
    }
    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        anchors.margins: 2
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: Theme.secondary
        visible: background.focusRing
    }
}
