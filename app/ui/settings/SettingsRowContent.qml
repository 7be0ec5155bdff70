import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// What a settings row shows: an icon, the title, a subtitle when there is one and, at the end,
// a chevron, a switch or a spinner. Its parts are named after `name` ("…Title", "…Icon").
RowLayout {
    id: content

    property string name
    property string iconName
    property string title
    property string subtitle
    property bool chevron: false
    property bool busy: false
    // Title and icon in the error colour.
    property bool danger: false
    property bool switchShown: false
    property bool switchOn: false
    property bool switchDown: false

    spacing: 16
    opacity: enabled ? 1 : 0.38

    Icon {
        objectName: content.name + "Icon"
        name: content.iconName
        color: content.danger ? Theme.error : Theme.onSurfaceVariant
    }
    // A positioner, not a layout: it makes room for a subtitle that appears later at once.
    Column {
        Layout.fillWidth: true
        spacing: 2
        Label {
            objectName: content.name + "Title"
            width: parent.width
            text: content.title
            font: Theme.bodyLarge
            color: content.danger ? Theme.error : Theme.onSurface
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
        Label {
            objectName: content.name + "Subtitle"
            width: parent.width
            visible: content.subtitle !== ""
            text: content.subtitle
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }
    BusyIndicator {
        objectName: content.name + "Busy"
        visible: content.busy
        running: visible
        implicitWidth: 24
        implicitHeight: 24
        padding: 0
    }
    Icon {
        visible: content.chevron && !content.busy
        name: "chevron_right"
        color: Theme.onSurfaceVariant
    }
    SwitchIndicator {
        objectName: content.name + "Switch"
        visible: content.switchShown
        checked: content.switchOn
        down: content.switchDown
    }
}
