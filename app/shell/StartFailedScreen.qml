import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.App
import Quenvo.Ui

// What the window shows when the application cannot read its settings at start.
ScreenPage {
    id: screen

    property QuenvoAuthApp app

    bodyMaxWidth: 480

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
        Accessible.role: Accessible.Heading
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
    FilledButton {
        objectName: "retryButton"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        text: "Spróbuj ponownie"
        enabled: screen.app !== null && !screen.app.busy
        onClicked: screen.app.retryStart()
    }
    TextButton {
        objectName: "eraseButton"
        Layout.alignment: Qt.AlignHCenter
        visible: screen.app !== null && screen.app.startErrorErasable
        text: "Usuń wszystkie dane"
        contentColor: Theme.error
        enabled: screen.app !== null && !screen.app.busy
        onClicked: screen.app.eraseClicked()
    }
}
