import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// A Material 3 dialog opened by the window's host: the scrim, the 28 px corners, 24 px
// padding, the title and the buttons on one line at the end. It opens when created and
// answers through `finished` once closed: `answer`, which closeWith() sets, or nothing when
// it was dismissed (Escape always, a click outside when `dismissible`).
Dialog {
    id: dialog

    property bool dismissible: true
    property var answer: null
    // Focused from the start of the opening transition, so that no key typed at once is lost.
    property Item initialFocusItem: null
    property real maxWidth: 420
    // The buttons, in their order on the line.
    property alias buttons: buttonRow.data

    signal finished(var result)

    function closeWith(value: var): void {
        answer = value
        close()
    }

    function focusInitialItem(): void {
        if (initialFocusItem)
            initialFocusItem.forceActiveFocus(Qt.PopupFocusReason)
    }

    anchors.centerIn: parent
    width: Math.min(parent.width - 48, maxWidth)
    modal: true
    focus: true
    closePolicy: dismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside
                             : Popup.CloseOnEscape
    leftPadding: 24
    rightPadding: 24
    topPadding: 16
    bottomPadding: 24
    Overlay.modal: Rectangle {
        color: Theme.modalScrim
    }
    background: Rectangle {
        radius: 28
        color: Theme.surfaceContainerHigh
    }
    Component.onCompleted: open()
    // Before the transition, not after it as `opened` would.
    onAboutToShow: focusInitialItem()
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
    footer: Item {
        implicitHeight: buttonRow.implicitHeight + 24
        RowLayout {
            id: buttonRow
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.rightMargin: 24
            spacing: 8
        }
    }
}
