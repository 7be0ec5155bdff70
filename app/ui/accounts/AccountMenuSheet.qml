import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The account menu at the bottom of the window; answers an AccountsScreenState.MenuChoice, and
// nothing when closed otherwise.
BottomSheet {
    id: sheet
    objectName: "accountMenu"

    property string title
    property string subtitle
    property string avatarLetter
    property color avatarColour

    function choose(value: int): void {
        closeWith(value)
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.topMargin: 8
        Layout.bottomMargin: 16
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
            // Reached with Tab and the arrows.
            focusPolicy: Qt.StrongFocus
            leftPadding: 24
            rightPadding: 24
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
}
