import QtQuick
import Quenvo.Ui

// The loading screen, and the cover while the application is not in the foreground.
Rectangle {
    objectName: "splash"
    color: Theme.surface
    Accessible.role: Accessible.Pane
    Accessible.name: "Quenvo Auth"

    Icon {
        anchors.centerIn: parent
        name: "shield"
        size: 72
        color: Theme.primary
    }

    // A cover must not let a press through to the content under it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => { wheel.accepted = true }
    }
}
