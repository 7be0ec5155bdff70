import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The ways to add an account, opened by showAddAccountOptions(); a row answers its choice,
// anything else closes the sheet without one.
BottomSheet {
    id: sheet
    objectName: "addAccountSheet"

    // Scanning is offered while the system has a camera.
    CameraPresence {
        id: cameras
    }

    Repeater {
        model: (cameras.available ? [
            { choice: AddAccount.Choice.scan, name: "option_scan", icon: "photo_camera",
              title: "Zeskanuj kod QR", subtitle: "" },
        ] : []).concat([
            { choice: AddAccount.Choice.image, name: "option_image", icon: "image",
              title: "Kod QR z obrazu",
              subtitle: "Zrzut ekranu z kodem QR (na Windows: Win+Shift+S i zapisz plik)" },
            { choice: AddAccount.Choice.paste, name: "option_paste", icon: "link",
              title: "Wklej link otpauth://", subtitle: "" },
            { choice: AddAccount.Choice.manual, name: "option_manual", icon: "keyboard",
              title: "Wpisz klucz ręcznie",
              subtitle: "Gdy serwis pokazuje klucz zamiast kodu QR" },
            { choice: AddAccount.Choice.transfer, name: "option_transfer", icon: "swap_horiz",
              title: "Przenieś z innego urządzenia",
              subtitle: "Konta z Quenvo Auth na telefonie lub komputerze" },
            { choice: AddAccount.Choice.otherApp, name: "option_other_app", icon: "input",
              title: "Importuj z innej aplikacji",
              subtitle: "Plik eksportu lub kody QR eksportu kont" },
        ])
        delegate: ItemDelegate {
            id: row
            required property var modelData
            objectName: modelData.name
            Layout.fillWidth: true
            // Reached with Tab and the arrows.
            focusPolicy: Qt.StrongFocus
            padding: 16
            leftPadding: 24
            rightPadding: 24
            Accessible.name: modelData.title
            Accessible.description: modelData.subtitle
            Accessible.onPressAction: clicked()
            onClicked: sheet.closeWith(modelData.choice)
            contentItem: RowLayout {
                spacing: 16
                Icon {
                    name: row.modelData.icon
                    size: 24
                    color: Theme.onSurfaceVariant
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "optionTitle"
                        Layout.fillWidth: true
                        text: row.modelData.title
                        font: Theme.bodyLarge
                        color: Theme.onSurface
                        wrapMode: Text.Wrap
                        Accessible.ignored: true
                    }
                    Label {
                        objectName: "optionSubtitle"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: row.modelData.subtitle
                        font: Theme.bodyMedium
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
