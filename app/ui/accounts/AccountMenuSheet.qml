import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The account menu at the bottom of the window; answers an AccountsScreenState.MenuChoice, and
// nothing when closed otherwise.
Drawer {
    id: sheet
    objectName: "accountMenu"

    property string title
    property string subtitle
    property string avatarLetter
    property color avatarColour
    property bool dismissible: true
    property int choice: -1

    signal finished(var result)

    function choose(value) {
        choice = value
        close()
    }

    edge: Qt.BottomEdge
    width: parent.width
    modal: true
    interactive: dismissible
    Overlay.modal: Rectangle {
        color: Theme.modalScrim
    }
    background: Rectangle {
        color: Theme.surfaceContainerLow
        radius: 28
        // Only the top corners are rounded.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }
    Component.onCompleted: open()
    onClosed: finished(choice >= 0 ? choice : null)

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 24
            spacing: 16
            AccountAvatar {
                letter: sheet.avatarLetter
                colour: sheet.avatarColour
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    objectName: "menuTitle"
                    Layout.fillWidth: true
                    text: sheet.title
                    font: Theme.titleMedium
                    color: Theme.onSurface
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "menuSubtitle"
                    Layout.fillWidth: true
                    visible: sheet.subtitle !== ""
                    text: sheet.subtitle
                    font: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.outlineVariant
        }
        Repeater {
            model: [
                { value: AccountsScreenState.MenuChoice.copy, name: "copyEntry",
                  text: "Kopiuj kod", icon: "content_copy", danger: false },
                { value: AccountsScreenState.MenuChoice.rename, name: "renameEntry",
                  text: "Zmień nazwę", icon: "edit", danger: false },
                { value: AccountsScreenState.MenuChoice.remove, name: "deleteEntry",
                  text: "Usuń konto", icon: "delete_outline", danger: true },
            ]
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                objectName: modelData.name
                Layout.fillWidth: true
                leftPadding: 24
                focusPolicy: Qt.NoFocus
                text: modelData.text
                contentItem: RowLayout {
                    spacing: 16
                    Icon {
                        name: entry.modelData.icon
                        color: entry.modelData.danger ? Theme.error : Theme.onSurfaceVariant
                    }
                    Label {
                        Layout.fillWidth: true
                        text: entry.text
                        font: Theme.bodyLarge
                        color: entry.modelData.danger ? Theme.error : Theme.onSurface
                        Accessible.ignored: true
                    }
                }
                onClicked: sheet.choose(modelData.value)
                Accessible.onPressAction: clicked()
            }
        }
        Item {
            implicitHeight: 16
        }
    }
}
