import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// A yes/no dialog opened by confirm(). Only the confirming button answers yes; the other
// button, Escape and (when dismissible) a click outside answer no.
AppDialog {
    id: dialog
    objectName: "confirmDialog"

    property string text
    property string cancelText
    property string confirmText
    property bool destructive: false
    property bool filled: false

    // Enter confirms, unless confirming destroys something: then it answers no.
    defaultButton: destructive ? cancelButton : confirmButton
    initialFocusItem: defaultButton

    contentItem: Label {
        objectName: "dialogText"
        text: dialog.text
        font: Theme.bodyMedium
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    buttons: [
        TextButton {
            id: cancelButton
            objectName: "cancelButton"
            text: dialog.cancelText
            onClicked: dialog.close()
        },
        // A filled or a text button.
        FilledButton {
            id: confirmButton
            objectName: "confirmButton"
            text: dialog.confirmText
            containerColor: dialog.filled ? Theme.primary : "transparent"
            contentColor: dialog.destructive ? Theme.error
                          : dialog.filled ? Theme.onPrimary : Theme.primary
            onClicked: dialog.closeWith(true)
        }
    ]
}
