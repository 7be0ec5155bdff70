import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// Asks for an otpauth:// link. "Dodaj" answers the text exactly as entered; the flow decides
// what to make of it. "Anuluj", Escape and a click outside answer nothing. Text too long for a
// link is not taken in, and the field is emptied once the dialog has answered.
AppDialog {
    id: dialog
    objectName: "pasteLinkDialog"

    property string error
    // What the field holds when the dialog opens (a link found on the clipboard).
    property string initialText
    // The field's text as it was when it last fitted in a link.
    property string fitting

    // The clipboard's text in place of the selection, unless that is too long for a link.
    function paste(): void {
        const text = LinkInput.pastableText(field.text, field.selectionStart, field.selectionEnd)
        if (text === null) {
            error = LinkInput.tooLongMessage
            return
        }
        field.remove(field.selectionStart, field.selectionEnd)
        field.insert(field.cursorPosition, text)
    }

    title: "Wklej link"
    maxWidth: 480
    initialFocusItem: field
    defaultButton: addButton
    Component.onCompleted: {
        if (initialText !== "") {
            field.text = initialText
            field.cursorPosition = field.length
        }
    }
    onFinished: {
        field.clear()
        fitting = ""
    }

    // Pastes into the field wherever the focus is in the dialog, from the moment it shows.
    Shortcut {
        sequences: [StandardKey.Paste]
        enabled: dialog.visible && !field.activeFocus
        onActivated: {
            field.forceActiveFocus()
            dialog.paste()
        }
    }

    contentItem: ColumnLayout {
        spacing: 4

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            ScrollBar.vertical: AppScrollBar {
                view: scroller
            }
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // Two lines at first, growing to four.
            implicitHeight: Math.min(Math.max(field.implicitHeight, 2 * field.lineHeight + 24),
                                     4 * field.lineHeight + 24)
            TextArea {
                id: field
                objectName: "linkField"
                readonly property real lineHeight: fontMetrics.lineSpacing
                height: Math.max(implicitHeight, scroller.height)
                placeholderText: "otpauth://totp/..."
                placeholderTextColor: Theme.onSurfaceVariant
                wrapMode: TextEdit.WrapAnywhere
                font: Theme.bodyLarge
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                  | Qt.ImhSensitiveData
                Accessible.name: "Link otpauth://"
                Accessible.description: dialog.error
                // Tab leaves the field, as in a single-line one; no link holds a tab.
                KeyNavigation.priority: KeyNavigation.BeforeItem
                KeyNavigation.tab: cancelButton
                KeyNavigation.backtab: addButton
                // No link holds a line break: Enter is "Dodaj".
                Keys.onReturnPressed: addButton.clicked()
                Keys.onEnterPressed: addButton.clicked()
                Keys.onPressed: event => {
                    if (event.matches(StandardKey.Paste)) {
                        event.accepted = true
                        dialog.paste()
                    }
                }
                // Text that came in some other way (dropped, from an input method) is taken
                // back; the message is set last, as putting the text back clears it.
                onTextChanged: {
                    if (LinkInput.tooLong(text)) {
                        text = dialog.fitting
                        cursorPosition = length
                        dialog.error = LinkInput.tooLongMessage
                    } else {
                        dialog.fitting = text
                        dialog.error = ""
                    }
                }
                FontMetrics {
                    id: fontMetrics
                    font: field.font
                }
            }
        }
        FieldMessage {
            objectName: "linkError"
            text: dialog.error
        }
    }
    buttons: [
        TextButton {
            id: cancelButton
            objectName: "cancelButton"
            text: "Anuluj"
            onClicked: dialog.close()
        },
        FilledButton {
            id: addButton
            objectName: "addButton"
            text: "Dodaj"
            onClicked: dialog.closeWith(field.text)
        }
    ]
}
