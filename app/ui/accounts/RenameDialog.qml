import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// Edits an account's issuer and name; answers both texts through "Zapisz", nothing otherwise.
// A text too long stays in the dialog with its message under the field, until it is edited.
AppDialog {
    id: dialog
    objectName: "renameDialog"

    property string issuer
    property string name
    property string issuerError
    property string nameError

    function save(): void {
        issuerError = AccountNames.issuerError(issuerField.text)
        nameError = AccountNames.nameError(nameField.text)
        if (issuerError.length > 0 || nameError.length > 0)
            return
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
            Accessible.description: dialog.issuerError
            onAccepted: dialog.save()
            onTextChanged: dialog.issuerError = ""
        }
        FieldMessage {
            objectName: "issuerError"
            text: dialog.issuerError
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
            Accessible.description: dialog.nameError
            onAccepted: dialog.save()
            onTextChanged: dialog.nameError = ""
        }
        FieldMessage {
            objectName: "nameError"
            text: dialog.nameError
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
