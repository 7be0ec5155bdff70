import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.App

// A yes/no dialog opened by confirm(). Only the confirming button answers yes; the other
// button, Escape and (when dismissible) a click outside answer no.
Dialog {
    id: dialog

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
    Material.background: Theme.surfaceContainerHigh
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
            flat: true
            Material.foreground: Theme.primary
            onClicked: dialog.close()
            Accessible.onPressAction: clicked()
        }
        Button {
            objectName: "confirmButton"
            text: dialog.confirmText
            flat: !dialog.filled
            highlighted: dialog.filled
            Material.accent: Theme.primary
            Material.foreground: dialog.destructive ? Theme.error
                                 : dialog.filled ? Theme.onPrimary : Theme.primary
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            onClicked: {
                dialog.answer = true
                dialog.close()
            }
            Accessible.onPressAction: clicked()
        }
    }
}
