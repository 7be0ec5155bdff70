import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// What the accounts screen shows before the first account exists.
Item {
    id: empty

    // A picked image is searched for a QR code: that takes the button's place.
    property bool decoding: false

    signal addRequested()
    signal cancelDecodingRequested()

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
            visible: !empty.decoding
            text: "Dodaj pierwsze konto"
            iconName: "add"
            onClicked: empty.addRequested()
        }
        DecodingProgress {
            objectName: "decodingFirst"
            Layout.alignment: Qt.AlignHCenter
            visible: empty.decoding
            onCancelRequested: empty.cancelDecodingRequested()
        }
    }
}
