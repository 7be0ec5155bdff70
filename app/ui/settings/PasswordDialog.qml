import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// Asks for the password of a backup: twice for a new one, once to open one. Its state checks
// what was typed; once it has accepted a password the dialog shows what the flow does with it,
// every button disabled, until the flow closes it. "Anuluj" and Escape answer nothing.
AppDialog {
    id: dialog
    objectName: "passwordDialog"

    property PasswordDialogState dialogState: null
    readonly property bool confirm: dialogState ? dialogState.confirm : false
    readonly property bool busy: dialogState ? dialogState.busy : false
    readonly property string error: dialogState ? dialogState.error : ""

    function submit(): void {
        if (dialogState)
            dialogState.submit(passwordField.input.text, repeatField.input.text)
    }

    title: dialogState ? dialogState.title : "Hasło do kopii zapasowej"
    // The fields are 320 wide.
    maxWidth: 320 + leftPadding + rightPadding
    initialFocusItem: passwordField.input
    closePolicy: busy ? Popup.NoAutoClose
                      : dismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside
                                    : Popup.CloseOnEscape

    Connections {
        target: dialog.dialogState
        function onCloseRequested() {
            dialog.close()
        }
    }

    // A labelled, masked field.
    component PasswordField: ColumnLayout {
        property alias label: caption.text
        property alias input: input
        signal accepted()

        spacing: 4
        enabled: !dialog.busy

        Label {
            id: caption
            font: Theme.labelLarge
            color: Theme.onSurfaceVariant
            Accessible.ignored: true
        }
        TextField {
            id: input
            objectName: parent.objectName + "Input"
            Layout.fillWidth: true
            font: Theme.bodyLarge
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                              | Qt.ImhNoAutoUppercase
            Accessible.name: caption.text
            Accessible.description: dialog.error
            onAccepted: parent.accepted()
        }
    }

    contentItem: ColumnLayout {
        spacing: 16

        PasswordField {
            id: passwordField
            objectName: "passwordField"
            Layout.fillWidth: true
            label: "Hasło"
            // Enter goes on to the second field where there is one.
            onAccepted: {
                if (dialog.confirm)
                    repeatField.input.forceActiveFocus(Qt.TabFocusReason)
                else
                    dialog.submit()
            }
        }
        PasswordField {
            id: repeatField
            objectName: "repeatField"
            Layout.fillWidth: true
            visible: dialog.confirm
            label: "Powtórz hasło"
            onAccepted: dialog.submit()
        }
        Label {
            objectName: "passwordError"
            Layout.fillWidth: true
            visible: dialog.error !== "" && !dialog.busy
            text: dialog.error
            font: Theme.bodyMedium
            color: Theme.error
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Label {
            objectName: "passwordProgress"
            Layout.fillWidth: true
            visible: dialog.busy
            text: dialog.dialogState ? dialog.dialogState.progress : ""
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
    buttons: [
        TextButton {
            objectName: "cancelButton"
            text: "Anuluj"
            enabled: !dialog.busy
            onClicked: dialog.close()
        },
        FilledButton {
            objectName: "okButton"
            text: "OK"
            enabled: !dialog.busy
            busy: dialog.busy
            busyIndicatorName: "okBusyIndicator"
            Accessible.description: dialog.busy && dialog.dialogState
                                    ? dialog.dialogState.progress : ""
            onClicked: dialog.submit()
        }
    ]
}
