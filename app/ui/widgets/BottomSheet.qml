import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// A Material 3 modal bottom sheet opened by the window's host: the scrim, the rounded upper
// corners, as tall as its content up to nine tenths of the window (then it scrolls) and no
// wider than Theme.contentMaxWidth, centred. It opens when created and answers through
// `finished` once closed: `answer`, which closeWith() sets, or nothing when it was dismissed
// (Escape always; a click outside and dragging it down when `dismissible`). The keyboard
// starts on the first row; the arrows and Tab move between the rows, Enter presses one.
Drawer {
    id: sheet

    property bool dismissible: true
    property var answer: null
    // The rows, top to bottom; they take the sheet's width with Layout.fillWidth.
    default property alias content: column.data

    signal finished(var result)

    // A drawer dims only across its own width: it spans the window, and beside the sheet it
    // is empty.
    readonly property real sheetWidth: Math.min(width, Theme.contentMaxWidth)

    function closeWith(value: var): void {
        answer = value
        close()
    }

    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: Math.min(column.implicitHeight + 32, parent ? parent.height * 0.9 : 0)
    modal: true
    focus: true
    interactive: dismissible
    closePolicy: dismissible ? Popup.CloseOnEscape | Popup.CloseOnReleaseOutside
                             : Popup.CloseOnEscape
    padding: 0
    Overlay.modal: Rectangle {
        color: Theme.modalScrim
    }
    background: Item {
        Rectangle {
            width: sheet.sheetWidth
            height: parent.height
            anchors.horizontalCenter: parent.horizontalCenter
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
    }
    Component.onCompleted: open()
    onClosed: finished(answer)
    onAboutToShow: column.focusFirst()
    onOpened: {
        if (!column.holds(column.Window.activeFocusItem))
            column.focusFirst()
    }

    contentItem: Item {
        // A click beside the sheet is a click outside it.
        MouseArea {
            anchors.fill: parent
            enabled: sheet.dismissible
            onClicked: sheet.close()
        }
        ScrollView {
            id: scroller
            width: sheet.sheetWidth
            height: parent.height
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 16
            bottomPadding: 16
            contentWidth: availableWidth
            ScrollBar.vertical: AppScrollBar {
                view: scroller
            }
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                id: column
                width: parent.width
                spacing: 0

                function holds(item: Item): bool {
                    let inside = item
                    while (inside && inside !== column)
                        inside = inside.parent
                    return inside !== null
                }
                function focusFirst(): void {
                    for (let i = 0; i < children.length; ++i) {
                        const row = children[i]
                        if (row.activeFocusOnTab) {
                            row.forceActiveFocus(Qt.TabFocusReason)
                            return
                        }
                    }
                }
                function pressFocused(): void {
                    const focused = Window.activeFocusItem
                    if (holds(focused) && focused.clicked !== undefined)
                        focused.clicked()
                }
                function move(forward: bool): void {
                    const next = Window.activeFocusItem
                                 ? Window.activeFocusItem.nextItemInFocusChain(forward) : null
                    if (holds(next))
                        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                }
                Keys.onReturnPressed: pressFocused()
                Keys.onEnterPressed: pressFocused()
                Keys.onUpPressed: move(false)
                Keys.onDownPressed: move(true)
            }
        }
    }
}
