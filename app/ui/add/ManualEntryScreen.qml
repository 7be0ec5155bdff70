import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// Creating an account from a key typed by hand; the page answers the new account, or nothing
// when left by the back arrow.
ScreenPage {
    id: screen

    readonly property ManualEntryScreenState screenState: entry

    title: "Dodaj ręcznie"
    bodyMaxWidth: Theme.contentMaxWidth
    centred: false
    initialFocusItem: serviceField.field
    onBackRequested: entry.back()

    actions: TextButton {
        objectName: "saveButton"
        // 16 px from the window's edge with the bar's own 4, as the top bar's other insets.
        Layout.rightMargin: 12
        text: "Zapisz"
        // Reached with Tab; a click leaves the keyboard focus in the form.
        focusPolicy: Qt.TabFocus
        onClicked: entry.save()
    }

    ManualEntryScreenState {
        id: entry
        onKeyForgotten: keyField.field.clear()
    }
    // Also when the page goes without an answer, as on locking.
    Component.onDestruction: keyField.field.clear()

    FormField {
        id: serviceField
        objectName: "serviceField"
        Layout.fillWidth: true
        label: "Serwis"
        hint: "np. Microsoft"
        error: entry.serviceError
        field.onTextChanged: entry.service = field.text
        field.onAccepted: accountField.field.forceActiveFocus(Qt.TabFocusReason)
    }
    FormField {
        id: accountField
        objectName: "accountField"
        Layout.fillWidth: true
        label: "Konto"
        hint: "np. jan.kowalski@example.com"
        error: entry.accountError
        field.inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        field.onTextChanged: entry.account = field.text
        field.onAccepted: keyField.field.forceActiveFocus(Qt.TabFocusReason)
    }
    FormField {
        id: keyField
        objectName: "keyField"
        Layout.fillWidth: true
        label: "Klucz"
        hint: "np. JBSW Y3DP EHPK 3PXP"
        error: entry.keyError
        trailingSpace: 40
        field.echoMode: entry.keyVisible ? TextInput.Normal : TextInput.Password
        field.inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                | Qt.ImhSensitiveData | Qt.ImhHiddenText
        field.onTextChanged: entry.key = field.text

        IconButton {
            objectName: "keyVisibilityButton"
            parent: keyField.field
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            iconName: entry.keyVisible ? "visibility_off" : "visibility"
            tooltip: entry.keyVisible ? "Ukryj klucz" : "Pokaż klucz"
            focusPolicy: Qt.TabFocus
            onClicked: entry.keyVisible = !entry.keyVisible
        }
    }

    ItemDelegate {
        objectName: "advancedHeader"
        Layout.fillWidth: true
        // The texts line up with the fields; the hover and press tint reaches past them.
        leftPadding: 0
        rightPadding: 0
        leftInset: -16
        rightInset: -16
        focusPolicy: Qt.StrongFocus
        Accessible.name: "Zaawansowane"
        Accessible.description: "Zmieniaj tylko, jeśli serwis tak podaje"
        Accessible.onPressAction: clicked()
        onClicked: entry.advancedOpen = !entry.advancedOpen
        contentItem: RowLayout {
            spacing: 16
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: "Zaawansowane"
                    font: Theme.bodyLarge
                    color: Theme.onSurface
                    Accessible.ignored: true
                }
                Label {
                    Layout.fillWidth: true
                    text: "Zmieniaj tylko, jeśli serwis tak podaje"
                    font: Theme.bodyMedium
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
            }
            Icon {
                name: entry.advancedOpen ? "expand_less" : "expand_more"
                size: 24
                color: Theme.onSurfaceVariant
            }
        }
    }
    Loader {
        objectName: "advancedSection"
        Layout.fillWidth: true
        active: entry.advancedOpen
        visible: active
        sourceComponent: AdvancedSettings {
            entry: screen.screenState
        }
    }

    FilledButton {
        objectName: "saveAccountButton"
        Layout.alignment: Qt.AlignRight
        Layout.topMargin: 8
        text: "Zapisz konto"
        onClicked: entry.save()
    }
}
