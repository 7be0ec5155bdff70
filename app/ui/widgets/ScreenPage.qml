import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// A screen: with a `title`, a top bar with the back arrow, the title and `actions` at its
// end; below it a scrolling column of at most `bodyMaxWidth`, centred across the window
// and, when `centred`, also from top to bottom.
Page {
    id: page

    property bool backVisible: true
    property real bodyMaxWidth: 360
    property bool centred: true
    property real bodySpacing: 16
    // Focused as soon as the page is on the stack, before its transition, so that no key
    // typed at once is lost.
    property Item initialFocusItem: null
    // Controls at the end of the top bar.
    property alias actions: actionRow.data
    // The column's items, top to bottom.
    default property alias body: column.data
    readonly property Flickable flickable: flick

    signal backRequested()

    // Scrolls the column so that `item`, one of its descendants, is in view.
    function reveal(item: Item): void {
        let inside = item
        while (inside && inside !== column)
            inside = inside.parent
        if (!inside)
            return
        const area = item.mapToItem(flick.contentItem, 0, 0, item.width, item.height)
        const margin = 8
        let top = flick.contentY
        if (area.y - margin < top)
            top = area.y - margin
        else if (area.y + area.height + margin > top + flick.height)
            top = area.y + area.height + margin - flick.height
        flick.contentY = Math.max(0, Math.min(top, flick.contentHeight - flick.height))
    }

    // The stack has parented the page by the time it completes.
    Component.onCompleted: {
        if (initialFocusItem)
            initialFocusItem.forceActiveFocus(Qt.OtherFocusReason)
    }

    background: Rectangle {
        color: Theme.surface
    }

    // What the keyboard moves to (Tab on a long page) comes into view.
    Connections {
        target: page.Window.window
        enabled: page.visible
        function onActiveFocusItemChanged(): void {
            page.reveal(page.Window.activeFocusItem)
        }
    }

    header: ToolBar {
        visible: page.title !== ""
        Material.background: Theme.surface
        Material.foreground: Theme.onSurface
        Material.elevation: 0
        leftPadding: 4
        rightPadding: 4

        RowLayout {
            anchors.fill: parent
            spacing: 0
            IconButton {
                objectName: "backButton"
                visible: page.backVisible
                iconName: "arrow_back"
                iconColor: Theme.onSurface
                tooltip: "Wstecz"
                // Reached with Tab; a click leaves the keyboard focus where it was.
                focusPolicy: Qt.TabFocus
                onClicked: page.backRequested()
            }
            Label {
                objectName: "screenTitle"
                Layout.fillWidth: true
                Layout.leftMargin: page.backVisible ? 4 : 12
                text: page.title
                font: Theme.titleLarge
                color: Theme.onSurface
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
            }
            RowLayout {
                id: actionRow
                spacing: 0
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 32, page.bodyMaxWidth)
            x: (flick.width - width) / 2
            y: page.centred ? Math.max(24, (flick.height - implicitHeight) / 2) : 16
            spacing: page.bodySpacing
        }
    }
}
