import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// Creating an account from a key typed by hand; the page answers the new account, or nothing
// when left by the back arrow.
Page {
    id: screen

    readonly property ManualEntryScreenState screenState: entry

    background: Rectangle { color: Theme.surface }

    ManualEntryScreenState {
        id: entry
    }

    header: ToolBar {
        Material.background: Theme.surface
        Material.foreground: Theme.onSurface
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                iconColor: Theme.onSurface
                tooltip: "Wstecz"
                onClicked: entry.back()
            }
            Label {
                Layout.fillWidth: true
                text: "Dodaj ręcznie"
                font: Theme.titleLarge
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Button {
                objectName: "saveButton"
                text: "Zapisz"
                font: Theme.labelLarge
                flat: true
                focusPolicy: Qt.NoFocus
                Material.foreground: Theme.primary
                onClicked: entry.save()
                Accessible.onPressAction: clicked()
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: form.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            width: Math.min(flick.width - 32, 560)
            x: (flick.width - width) / 2
            y: 16
            spacing: 16

            FormField {
                id: serviceField
                objectName: "serviceField"
                Layout.fillWidth: true
                label: "Serwis"
                hint: "np. Microsoft"
                field.focus: true
                field.onTextChanged: entry.service = text
                field.onAccepted: accountField.field.forceActiveFocus()
            }
            FormField {
                id: accountField
                objectName: "accountField"
                Layout.fillWidth: true
                label: "Konto"
                hint: "np. jan.kowalski@example.com"
                error: entry.accountError
                field.inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                field.onTextChanged: entry.account = text
                field.onAccepted: keyField.field.forceActiveFocus()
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
                field.onTextChanged: entry.key = text

                IconButton {
                    objectName: "keyVisibilityButton"
                    parent: keyField.field
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: entry.keyVisible ? "visibility_off" : "visibility"
                    tooltip: entry.keyVisible ? "Ukryj klucz" : "Pokaż klucz"
                    onClicked: entry.keyVisible = !entry.keyVisible
                }
            }

            ItemDelegate {
                objectName: "advancedHeader"
                Layout.fillWidth: true
                Accessible.name: "Zaawansowane"
                Accessible.onPressAction: clicked()
                onClicked: entry.advancedOpen = !entry.advancedOpen
                contentItem: RowLayout {
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: "Zaawansowane"
                            font: Theme.bodyLarge
                            color: Theme.onSurface
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "Zmieniaj tylko, jeśli serwis tak podaje"
                            font: Theme.bodyMedium
                            color: Theme.onSurfaceVariant
                            wrapMode: Text.Wrap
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

            Button {
                id: saveAccountButton
                objectName: "saveAccountButton"
                Layout.fillWidth: true
                text: "Zapisz konto"
                font: Theme.labelLarge
                onClicked: entry.save()
                Accessible.onPressAction: clicked()
                contentItem: Text {
                    text: saveAccountButton.text
                    font: saveAccountButton.font
                    color: Theme.onPrimary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 40
                    radius: 20
                    color: Theme.primary
                    opacity: saveAccountButton.down ? 0.8 : 1
                }
            }
        }
    }
}
