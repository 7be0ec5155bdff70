import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// What the accounts screen shows before the first account exists.
Item {
    id: empty

    // A picked image is being decoded: the button says so (the screen starts no second flow).
    property bool decoding: false

    signal addRequested()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 420)
        spacing: 16

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "qr_code_2"
            size: 72
            color: Theme.primary
        }
        Label {
            objectName: "emptyHeading"
            Layout.fillWidth: true
            text: "Nie masz jeszcze kont"
            font: Theme.titleLarge
            color: Theme.onSurface
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Label {
            objectName: "emptyText"
            Layout.fillWidth: true
            text: "Włącz weryfikację dwuetapową w serwisie (np. Microsoft 365, Google, GitHub) i zeskanuj kod QR, który pokaże."
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        FilledButton {
            objectName: "addFirstButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: empty.decoding ? "Odczytywanie kodu QR…" : "Dodaj pierwsze konto"
            iconName: "add"
            busy: empty.decoding
            busyIndicatorName: "decodingFirstIndicator"
            onClicked: empty.addRequested()
        }
    }
}
