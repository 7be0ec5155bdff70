import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// Asks for an otpauth:// link. "Dodaj" answers the text exactly as entered; the flow decides
// what to make of it. "Anuluj", Escape and a click outside answer nothing.
Dialog {
    id: dialog
    objectName: "pasteLinkDialog"

    property bool dismissible: true
    property bool confirmed: false

    signal finished(var result)

    title: "Wklej link"
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 480)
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
    onOpened: field.forceActiveFocus()
    onClosed: finished(confirmed ? field.text : null)

    // Pastes into the field wherever the focus is in the dialog.
    Shortcut {
        sequences: [StandardKey.Paste]
        enabled: dialog.opened && !field.activeFocus
        onActivated: {
            field.forceActiveFocus()
            field.paste()
        }
    }

    header: Label {
        objectName: "dialogTitle"
        text: dialog.title
        font: Theme.headlineSmall
        color: Theme.onSurface
        padding: 24
        bottomPadding: 0
    }
    contentItem: ScrollView {
        id: scroller
        // Two lines at first, growing to four.
        implicitHeight: Math.min(Math.max(field.implicitHeight, 2 * field.lineHeight + 24),
                                 4 * field.lineHeight + 24)
        TextArea {
            height: Math.max(implicitHeight, scroller.height)
            id: field
            objectName: "linkField"
            readonly property real lineHeight: fontMetrics.lineSpacing
            placeholderText: "otpauth://totp/..."
            wrapMode: TextEdit.WrapAnywhere
            font: Theme.bodyLarge
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                              | Qt.ImhSensitiveData
            FontMetrics {
                id: fontMetrics
                font: field.font
            }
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
            id: addButton
            objectName: "addButton"
            text: "Dodaj"
            font: Theme.labelLarge
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            leftPadding: 24
            rightPadding: 24
            contentItem: Text {
                text: addButton.text
                font: addButton.font
                color: Theme.onPrimary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 40
                radius: 20
                color: Theme.primary
                opacity: addButton.down ? 0.8 : 1
            }
            onClicked: {
                dialog.confirmed = true
                dialog.close()
            }
            Accessible.onPressAction: clicked()
        }
    }
}
