import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// A yes/no dialog opened by confirm(). Only the confirming button answers yes; the other
// button, Escape and (when dismissible) a click outside answer no.
Dialog {
    id: dialog
    objectName: "confirmDialog"

    property string text
    property string cancelText
    property string confirmText
    property bool destructive: false
    property bool filled: false
    property bool dismissible: true
    property bool answer: false

    signal finished(var result)

    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 420)
    modal: true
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
    onClosed: finished(answer)

    header: Label {
        objectName: "dialogTitle"
        text: dialog.title
        font: Theme.headlineSmall
        color: Theme.onSurface
        wrapMode: Text.Wrap
        padding: 24
        bottomPadding: 0
    }
    contentItem: Label {
        objectName: "dialogText"
        text: dialog.text
        font: Theme.bodyMedium
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "cancelButton"
            text: dialog.cancelText
            font: Theme.labelLarge
            flat: true
            Material.foreground: Theme.primary
            onClicked: dialog.close()
            Accessible.onPressAction: clicked()
        }
        Button {
            id: confirmButton
            objectName: "confirmButton"
            text: dialog.confirmText
            font: Theme.labelLarge
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            leftPadding: 24
            rightPadding: 24
            // A filled or a text button of Material 3.
            contentItem: Text {
                text: confirmButton.text
                font: confirmButton.font
                color: dialog.destructive ? Theme.error
                       : dialog.filled ? Theme.onPrimary : Theme.primary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 40
                radius: 20
                color: dialog.filled ? Theme.primary : "transparent"
                opacity: confirmButton.down ? 0.8 : 1
            }
            onClicked: {
                dialog.answer = true
                dialog.close()
            }
            Accessible.onPressAction: clicked()
        }
    }
}
