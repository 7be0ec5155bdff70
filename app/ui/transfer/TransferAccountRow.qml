import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// One account of the selection: its title, its subtitle when it has one, and the check box.
// A click anywhere on the row or Space ticks and unticks it; `toggled` tells the screen,
// whose `checked` follows.
CheckDelegate {
    id: row

    property string title
    property string subtitle

    // The texts and the box line up with the column; the hover and press tint reaches past.
    leftPadding: 0
    rightPadding: 0
    topPadding: 8
    bottomPadding: 8
    leftInset: -16
    rightInset: -16
    focusPolicy: Qt.StrongFocus
    text: title
    Accessible.name: title
    Accessible.description: subtitle
    // Qt 6.4's accessible actions change nothing by themselves.
    Accessible.onToggleAction: {
        toggle()
        toggled()
    }
    Accessible.onPressAction: {
        toggle()
        toggled()
    }

    // The Material 3 check box, in the theme's colours. Also keeps out the style's own, whose
    // tick image the software renderer never frees.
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

    function faded(alpha: real): color {
        const c = Theme.onSurface
        return Qt.rgba(c.r, c.g, c.b, alpha)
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

    // Where the keyboard is.
    Rectangle {
        parent: row.background
        anchors.fill: parent
        anchors.margins: 2
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: Theme.secondary
        visible: row.visualFocus
    }
}
