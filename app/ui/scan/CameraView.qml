import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// The camera's picture covering the view, the aiming frame and `hint` near the bottom edge.
// When the camera gives no picture, `error` on black takes the place of all three: there is
// nothing to aim.
Item {
    id: view

    property QrScanner scanner: null
    property string error
    property string hint

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // Qt Multimedia's view, on platforms that have it; the scanner takes its frames from it.
    Loader {
        objectName: "cameraPicture"
        anchors.fill: parent
        active: view.scanner !== null && !view.scanner.failed
        source: "CameraPicture.qml"
        onLoaded: item.scanner = view.scanner
    }

    Label {
        objectName: "cameraError"
        anchors.fill: parent
        anchors.margins: 32
        visible: view.error !== ""
        text: view.error
        color: "white"
        font: Theme.bodyLarge
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Rectangle {
        objectName: "aimingFrame"
        visible: view.error === ""
        anchors.centerIn: parent
        width: 240
        height: 240
        radius: 16
        color: "transparent"
        border.color: "white"
        border.width: 3
    }

    ShadowedText {
        objectName: "cameraHint"
        visible: view.error === ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 48
        text: view.hint
    }
}
