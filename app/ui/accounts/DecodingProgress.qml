import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// Takes the add button's place while a picked image is searched for a QR code: a spinner,
// what is going on, and the way to stop it.
Rectangle {
    id: progress

    signal cancelRequested()

    implicitHeight: 56
    implicitWidth: row.implicitWidth + 16 + 8
    radius: 16
    color: Theme.primaryContainer

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        BusyIndicator {
            objectName: "decodingIndicator"
            running: progress.visible
            implicitWidth: 24
            implicitHeight: 24
            padding: 0
            Material.accent: Theme.onPrimaryContainer
            Accessible.ignored: true
        }
        Label {
            objectName: "decodingText"
            text: "Szukam kodu QR…"
            font: Theme.labelLarge
            color: Theme.onPrimaryContainer
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TextButton {
            objectName: "cancelDecodingButton"
            text: "Anuluj"
            contentColor: Theme.onPrimaryContainer
            // Reached with Tab; a click leaves the keyboard focus where it was.
            focusPolicy: Qt.TabFocus
            onClicked: progress.cancelRequested()
        }
    }
}
