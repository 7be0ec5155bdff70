import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// A dialog with a field and two buttons, as the product's dialogs build them.
AppDialog {
    objectName: "probeDialog"
    title: "Próbny dialog"
    initialFocusItem: field

    contentItem: TextField {
        id: field
        objectName: "probeField"
        Accessible.name: "Pole"
    }
    buttons: [
        TextButton {
            objectName: "cancelButton"
            text: "Anuluj"
            onClicked: close()
        },
        FilledButton {
            objectName: "confirmButton"
            text: "Dodaj"
            onClicked: closeWith(field.text)
        }
    ]
}
