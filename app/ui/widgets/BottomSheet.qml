import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.App

// A Material 3 modal bottom sheet opened by the window's host: the scrim, the rounded upper
// corners, as tall as its content up to nine tenths of the window (then it scrolls) and no
// wider than Theme.contentMaxWidth, centred. It opens when created and answers through
// `finished` once closed: `answer`, which closeWith() sets, or nothing when it was dismissed.
Drawer {
    id: sheet

    property bool dismissible: true
    property var answer: null
    // The rows, top to bottom; they take the sheet's width with Layout.fillWidth.
    default property alias content: column.data

    signal finished(var result)

    function closeWith(value: var): void {
        answer = value
        close()
    }

    edge: Qt.BottomEdge
    width: parent ? Math.min(parent.width, Theme.contentMaxWidth) : 0
    x: parent ? (parent.width - width) / 2 : 0
    height: Math.min(column.implicitHeight + topPadding + bottomPadding,
                     parent ? parent.height * 0.9 : 0)
    modal: true
    focus: true
    interactive: dismissible
    closePolicy: dismissible ? Popup.CloseOnEscape | Popup.CloseOnReleaseOutside
                             : Popup.CloseOnEscape
    padding: 0
    topPadding: 16
    bottomPadding: 16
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
    onClosed: finished(answer)

    contentItem: ScrollView {
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0
        }
    }
}
