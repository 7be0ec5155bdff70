import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// Edits an account's issuer and name; answers both texts through "Zapisz", nothing otherwise.
Dialog {
    id: dialog
    objectName: "renameDialog"

    property string issuer
    property string name
    property bool dismissible: true
    property var answer: null

    signal finished(var result)

    function save() {
        answer = { issuer: issuerField.text, name: nameField.text }
        close()
    }

    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 420)
    modal: true
    focus: true
    title: "Zmień nazwę"
    closePolicy: dismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside
                             : Popup.CloseOnEscape
    Overlay.modal: Rectangle {
        color: Theme.modalScrim
    }
    background: Rectangle {
        radius: 28
        color: Theme.surfaceContainerHigh
    }
    Component.onCompleted: open()
    onOpened: issuerField.forceActiveFocus()
    onClosed: finished(answer)

    header: Label {
        objectName: "dialogTitle"
        text: dialog.title
        font: Theme.headlineSmall
        color: Theme.onSurface
        padding: 24
        bottomPadding: 0
    }
    contentItem: ColumnLayout {
        spacing: 8
        Label {
            text: "Serwis"
            font: Theme.labelMedium
            color: Theme.onSurfaceVariant
            Accessible.ignored: true
        }
        TextField {
            id: issuerField
            objectName: "issuerField"
            Layout.fillWidth: true
            text: dialog.issuer
            selectByMouse: true
            Accessible.name: "Serwis"
            onAccepted: dialog.save()
        }
        Label {
            text: "Konto"
            font: Theme.labelMedium
            color: Theme.onSurfaceVariant
            Accessible.ignored: true
        }
        TextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            text: dialog.name
            selectByMouse: true
            Accessible.name: "Konto"
            onAccepted: dialog.save()
        }
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "cancelButton"
            text: "Anuluj"
            font: Theme.labelLarge
            flat: true
            Material.foreground: Theme.primary
            onClicked: dialog.close()
            Accessible.onPressAction: clicked()
        }
        Button {
            objectName: "saveButton"
            text: "Zapisz"
            font: Theme.labelLarge
            flat: true
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            Material.foreground: Theme.primary
            onClicked: dialog.save()
            Accessible.onPressAction: clicked()
        }
    }
}
