import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// A Material 3 dialog opened by the window's host: the scrim, the 28 px corners, 24 px
// padding, the title and the buttons on one line at the end. It opens when created and
// answers through `finished` once closed: `answer`, which closeWith() sets, or nothing when
// it was dismissed (Escape always, a click outside when `dismissible`). Enter presses the
// button that has the keyboard focus, or else `defaultButton`, if any.
Dialog {
    id: dialog

    property bool dismissible: true
    property var answer: null
    // Focused from the start of the opening transition, so that no key typed at once is lost.
    property Item initialFocusItem: null
    property real maxWidth: 420
    // The buttons, in their order on the line.
    property alias buttons: buttonRow.data
    // What Enter presses while no button has the focus; fields that take Enter themselves
    // keep it.
    property Item defaultButton: null
    // The button inside the dialog that has the keyboard focus, if any.
    readonly property Item focusedButton: {
        const focused = background.Window.activeFocusItem
        let inside = focused
        while (inside && inside !== background.parent)
            inside = inside.parent
        return inside && focused.clicked !== undefined && focused.checkable !== undefined
               ? focused : null
    }

    // From the start of the closing transition: the answer is given, Enter presses nothing more.
    property bool leaving: false

    signal finished(var result)

    function closeWith(value: var): void {
        answer = value
        close()
    }

    function focusInitialItem(): void {
        // A button starts with its ring, so that it is plain what Enter presses.
        if (initialFocusItem)
            initialFocusItem.forceActiveFocus(initialFocusItem.checkable !== undefined
                                              ? Qt.TabFocusReason : Qt.PopupFocusReason)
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
    onAboutToShow: {
        leaving = false
        focusInitialItem()
    }
    onAboutToHide: leaving = true
    onClosed: finished(answer)

    // Also during the opening transition, like the focus: an Enter typed at once is not lost.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: dialog.visible && !dialog.leaving && (dialog.focusedButton !== null
                                   || (dialog.defaultButton !== null && dialog.defaultButton.enabled))
        onActivated: (dialog.focusedButton || dialog.defaultButton).clicked()
    }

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
