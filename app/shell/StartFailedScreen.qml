import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.App
import Quenvo.Ui

// What the window shows when the application cannot read its settings at start.
Page {
    id: screen

    property QuenvoAuthApp app

    background: Rectangle { color: Theme.surface }

    ColumnLayout {
        width: Math.min(parent.width - 48, 480)
        anchors.centerIn: parent
        spacing: 16

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "error_outline"
            size: 56
            color: Theme.error
        }
        Label {
            objectName: "heading"
            Layout.fillWidth: true
            text: "Nie udało się uruchomić Quenvo Auth"
            font: Theme.headlineSmall
            color: Theme.onSurface
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Label {
            objectName: "reason"
            Layout.fillWidth: true
            text: screen.app ? screen.app.startError : ""
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: screen.app !== null && screen.app.busy
            running: visible
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Spróbuj ponownie"
            highlighted: true
            enabled: screen.app !== null && !screen.app.busy
            onClicked: screen.app.retryStart()
            Accessible.onPressAction: clicked()
        }
        Button {
            objectName: "eraseButton"
            Layout.alignment: Qt.AlignHCenter
            visible: screen.app !== null && screen.app.startErrorErasable
            text: "Usuń wszystkie dane"
            flat: true
            Material.foreground: Theme.error
            enabled: screen.app !== null && !screen.app.busy
            onClicked: screen.app.eraseClicked()
            Accessible.onPressAction: clicked()
        }
    }
}
