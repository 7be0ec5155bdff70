import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quenvo.Ui

// The Material 3 filled button: a 40 px pill in the primary colour, the label in sentence
// case, a state layer for hover, focus and press, and a ring while the keyboard focuses it.
// With a transparent container it is the text button (TextButton).
Button {
    id: control

    property color containerColor: Theme.primary
    property color contentColor: Theme.onPrimary
    // A 1 px outline around the container, none while transparent (OutlinedButton).
    property color outlineColor: "transparent"
    // A Material icon ligature shown before the label ("add").
    property string iconName
    // Work under way: a spinner takes the icon's place.
    property bool busy: false
    property string busyIndicatorName

    readonly property bool hasContainer: containerColor.a > 0
    // Disabled: the label at 38 % and the container at 12 % of the surface's text colour.
    readonly property color shownContentColor: enabled ? contentColor : faded(0.38)
    readonly property color shownContainerColor: !hasContainer ? "transparent"
                                                 : enabled ? containerColor : faded(0.12)

    function faded(alpha: real): color {
        const c = Theme.onSurface
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }

    font: Theme.labelLarge
    leftPadding: hasContainer ? (iconName !== "" || busy ? 16 : 24) : 12
    rightPadding: hasContainer ? 24 : 12
    topPadding: 0
    bottomPadding: 0
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    implicitHeight: 40
    implicitWidth: Math.max(hasContainer ? 64 : 48,
                            implicitContentWidth + leftPadding + rightPadding)

    contentItem: Row {
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== "" && !control.busy
            name: control.iconName
            size: 18
            color: control.shownContentColor
        }
        BusyIndicator {
            objectName: control.busyIndicatorName
            anchors.verticalCenter: parent.verticalCenter
            visible: control.busy
            running: visible
            implicitWidth: 18
            implicitHeight: 18
            padding: 0
            Material.accent: control.shownContentColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.shownContentColor
            Accessible.ignored: true
        }
    }

    background: Rectangle {
        radius: height / 2
        color: control.shownContainerColor
        border.width: control.outlineColor.a > 0 ? 1 : 0
        border.color: control.enabled ? control.outlineColor : control.faded(0.12)

        // Hover, keyboard focus and press tint the button in its label's colour.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.contentColor
            visible: control.enabled
            opacity: control.down ? 0.12 : control.visualFocus ? 0.12
                                           : control.hovered ? 0.08 : 0
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: Theme.secondary
            visible: control.visualFocus
        }
    }

    Accessible.name: text
    Accessible.onPressAction: clicked()
}
