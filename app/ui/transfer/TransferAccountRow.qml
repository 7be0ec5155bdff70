import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// One account of the selection: its title, its subtitle when it has one, and the check box.
// A click anywhere on the row, Space, Enter and the screen reader's actions tick and untick it
// and emit `toggled`; the screen binds `checked` again to what it stands for.
CheckDelegate {
    id: row

    property string title
    property string subtitle

    function flip(): void {
        if (!enabled)
            return
        toggle()
        toggled()
    }

    function faded(alpha: real): color {
        const c = Theme.onSurface
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }

    // The texts and the box line up with the column; the hover and press tint reaches past.
    leftPadding: 0
    rightPadding: 0
    leftInset: -16
    rightInset: -16
    topPadding: 8
    bottomPadding: 8
    focusPolicy: Qt.StrongFocus
    text: title
    background: RowBackground {
        control: row
    }

    // The Material 3 check box in the theme's colours. It also keeps out the style's own,
    // whose tick image the software renderer never frees.
    indicator: Rectangle {
        x: row.width - width - row.rightPadding
        y: (row.height - height) / 2
        implicitWidth: 18
        implicitHeight: 18
        radius: 2
        color: row.checked ? (row.enabled ? Theme.primary : row.faded(0.38)) : "transparent"
        border.width: row.checked ? 0 : 2
        border.color: row.enabled ? Theme.onSurfaceVariant : row.faded(0.38)

        Icon {
            anchors.centerIn: parent
            visible: row.checked
            name: "check"
            size: 16
            color: row.enabled ? Theme.onPrimary : Theme.surface
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Label {
            objectName: "rowTitle"
            Layout.fillWidth: true
            Layout.rightMargin: row.indicator.width + row.spacing
            text: row.title
            font: Theme.bodyLarge
            color: row.enabled ? Theme.onSurface : row.faded(0.38)
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        Label {
            objectName: "rowSubtitle"
            Layout.fillWidth: true
            Layout.rightMargin: row.indicator.width + row.spacing
            visible: row.subtitle !== ""
            text: row.subtitle
            font: Theme.bodyMedium
            color: row.enabled ? Theme.onSurfaceVariant : row.faded(0.38)
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }

    Accessible.name: subtitle !== "" ? title + ", " + subtitle : title
    Accessible.description: enabled ? "" : "Niedostępne"
    // Qt 6.4's accessible actions change nothing by themselves.
    Accessible.onPressAction: flip()
    Accessible.onToggleAction: flip()
    Keys.onReturnPressed: flip()
    Keys.onEnterPressed: flip()
}
