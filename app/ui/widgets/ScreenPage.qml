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

    // Scrolls the column until `area` (in `item`'s coordinates) is in view, with a margin.
    function reveal(item: Item, area: rect): void {
        const top = item.mapToItem(flick.contentItem, area.x, area.y).y - 16
        const bottom = top + area.height + 32
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(flick.contentHeight - flick.height, bottom - flick.height)
    }

    // What Tab reaches in the column comes into view; of one taller than the view, its top.
    Connections {
        target: page.Window.window
        enabled: page.visible
        function onActiveFocusItemChanged() {
            const item = page.Window.activeFocusItem
            let inside = item
            while (inside && inside !== column)
                inside = inside.parent
            if (!inside)
                return
            page.reveal(item, Qt.rect(0, 0, item.width, Math.min(item.height, flick.height - 32)))
        }
    }

    // The stack has parented the page by the time it completes.
    Component.onCompleted: {
        if (initialFocusItem)
            initialFocusItem.forceActiveFocus(Qt.OtherFocusReason)
    }

    // Screens without a title of their own (the PIN pads) go by the application's name.
    Accessible.name: title !== "" ? title : "Quenvo Auth"

    background: Rectangle {
        color: Theme.surface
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
        ScrollBar.vertical: AppScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 32, page.bodyMaxWidth)
            x: (flick.width - width) / 2
            y: page.centred ? Math.max(24, (flick.height - implicitHeight) / 2) : 16
            spacing: page.bodySpacing
        }
    }
}
