import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// The ways to add an account, opened by showAddAccountOptions(); a row answers its choice,
// anything else closes the sheet without one.
Drawer {
    id: sheet
    objectName: "addAccountSheet"

    property bool dismissible: true
    // An AddAccount.Choice once a row is chosen.
    property int choice: -1

    signal finished(var result)

    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: Math.min(rows.implicitHeight + 32, parent ? parent.height * 0.9 : 0)
    interactive: true
    modal: true
    Overlay.modal: Rectangle {
        color: Theme.modalScrim
    }
    background: Rectangle {
        color: Theme.surfaceContainerLow
        radius: 28
        // Only the upper corners are rounded.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }
    Component.onCompleted: open()
    onClosed: finished(choice >= 0 ? choice : null)

    ScrollView {
        anchors.fill: parent
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        contentWidth: availableWidth

        ColumnLayout {
            id: rows
            width: parent.width
            spacing: 0

            Repeater {
                model: [
                    { choice: AddAccount.Choice.image, name: "option_image", icon: "image",
                      title: "Kod QR z obrazu",
                      subtitle: "Zrzut ekranu z kodem QR (na Windows: Win+Shift+S i zapisz plik)" },
                    { choice: AddAccount.Choice.paste, name: "option_paste", icon: "link",
                      title: "Wklej link otpauth://", subtitle: "" },
                    { choice: AddAccount.Choice.manual, name: "option_manual", icon: "keyboard",
                      title: "Wpisz klucz ręcznie",
                      subtitle: "Gdy serwis pokazuje klucz zamiast kodu QR" },
                ]
                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    objectName: modelData.name
                    Layout.fillWidth: true
                    padding: 16
                    Accessible.name: modelData.title
                    Accessible.description: modelData.subtitle
                    Accessible.onPressAction: clicked()
                    onClicked: {
                        sheet.choice = modelData.choice
                        sheet.close()
                    }
                    contentItem: RowLayout {
                        spacing: 16
                        Icon {
                            name: row.modelData.icon
                            size: 24
                            color: Theme.onSurfaceVariant
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "optionTitle"
                                Layout.fillWidth: true
                                text: row.modelData.title
                                font: Theme.bodyLarge
                                color: Theme.onSurface
                                wrapMode: Text.Wrap
                            }
                            Label {
                                objectName: "optionSubtitle"
                                Layout.fillWidth: true
                                visible: text.length > 0
                                text: row.modelData.subtitle
                                font: Theme.bodyMedium
                                color: Theme.onSurfaceVariant
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }
}
