import QtQuick
import Quenvo.Ui

// The round badge with the first letter of an account's title.
Rectangle {
    property string letter
    property color colour

    implicitWidth: 40
    implicitHeight: 40
    radius: width / 2
    color: colour
    Accessible.ignored: true

    Text {
        objectName: "avatarLetter"
        anchors.centerIn: parent
        text: parent.letter
        color: "white"
        font.pixelSize: 18
        font.weight: 600
        Accessible.ignored: true
    }
}
