import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// Edits an account's issuer and name; answers both texts through "Zapisz", nothing otherwise.
AppDialog {
    id: dialog
    objectName: "renameDialog"

    property string issuer
    property string name

    function save(): void {
        closeWith({ issuer: issuerField.text, name: nameField.text })
    }

    title: "Zmień nazwę"
    initialFocusItem: issuerField

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            text: "Serwis"
            font: Theme.labelMedium
            color: Theme.onSurfaceVariant
            Accessible.ignored: true
        }
        TextField {
            id: issuerField
            objectName: "issuerField"
            Layout.fillWidth: true
            text: dialog.issuer
            selectByMouse: true
            Accessible.name: "Serwis"
            onAccepted: dialog.save()
        }
        Label {
            Layout.topMargin: 8
            text: "Konto"
            font: Theme.labelMedium
            color: Theme.onSurfaceVariant
            Accessible.ignored: true
        }
        TextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            text: dialog.name
            selectByMouse: true
            Accessible.name: "Konto"
            onAccepted: dialog.save()
        }
    }
    buttons: [
        TextButton {
            objectName: "cancelButton"
            text: "Anuluj"
            onClicked: dialog.close()
        },
        TextButton {
            objectName: "saveButton"
            text: "Zapisz"
            onClicked: dialog.save()
        }
    ]
}
