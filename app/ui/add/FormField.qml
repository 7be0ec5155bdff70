import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// A labelled text field with the message of the last check under it.
ColumnLayout {
    id: formField

    property alias label: caption.text
    property alias field: input
    property alias text: input.text
    property alias hint: input.placeholderText
    property string error
    // Space at the field's right end for a button over it.
    property real trailingSpace: 0

    spacing: 4

    Label {
        id: caption
        font: Theme.labelLarge
        color: formField.error.length > 0 ? Theme.error : Theme.onSurfaceVariant
    }
    TextField {
        id: input
        objectName: formField.objectName + "Input"
        Layout.fillWidth: true
        font: Theme.bodyLarge
        placeholderTextColor: Theme.onSurfaceVariant
        rightPadding: 12 + formField.trailingSpace
        Accessible.name: caption.text
        Accessible.description: formField.error
    }
    FieldMessage {
        objectName: formField.objectName + "Error"
        text: formField.error
    }
}
