import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// Asks for an otpauth:// link. "Dodaj" answers the text exactly as entered; the flow decides
// what to make of it. "Anuluj", Escape and a click outside answer nothing.
AppDialog {
    id: dialog
    objectName: "pasteLinkDialog"

    title: "Wklej link"
    maxWidth: 480
    initialFocusItem: field

    // Pastes into the field wherever the focus is in the dialog, from the moment it shows.
    Shortcut {
        sequences: [StandardKey.Paste]
        enabled: dialog.visible && !field.activeFocus
        onActivated: {
            field.forceActiveFocus()
            field.paste()
        }
    }

    contentItem: ScrollView {
        id: scroller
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
            // Tab leaves the field, as in a single-line one; no link holds a tab.
            KeyNavigation.priority: KeyNavigation.BeforeItem
            KeyNavigation.tab: cancelButton
            KeyNavigation.backtab: addButton
            FontMetrics {
                id: fontMetrics
                font: field.font
            }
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
