import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// The Material 3 exposed drop-down menu: `label` above an outlined field that shows the
// choice and an arrow, opening a flat menu of the entries in the surface container colour
// just below it. The field takes the keyboard focus with Tab; Space opens the menu, the arrow
// keys choose.
ComboBox {
    id: control

    property string label

    readonly property bool emphasised: activeFocus || popup.visible
    readonly property real fieldHeight: 56

    function faded(alpha: real): color {
        const c = Theme.onSurface
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }

    font: Theme.bodyLarge
    // The caption's line above the field.
    topInset: caption.implicitHeight + 4
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    topPadding: topInset
    bottomPadding: 0
    leftPadding: 16
    rightPadding: 12 + 24 + 4
    implicitHeight: topInset + fieldHeight
    implicitWidth: 200
    Accessible.name: label

    Label {
        id: caption
        text: control.label
        font: Theme.labelLarge
        color: Theme.onSurfaceVariant
        Accessible.ignored: true
    }

    contentItem: Text {
        text: control.displayText
        font: control.font
        color: control.enabled ? Theme.onSurface : control.faded(0.38)
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    indicator: Icon {
        x: control.width - width - 12
        y: control.topInset + (control.fieldHeight - height) / 2
        name: control.popup.visible ? "arrow_drop_up" : "arrow_drop_down"
        color: control.enabled ? Theme.onSurfaceVariant : control.faded(0.38)
    }

    background: Rectangle {
        radius: 4
        color: "transparent"
        border.width: control.emphasised ? 2 : 1
        border.color: !control.enabled ? control.faded(0.12)
                      : control.emphasised ? Theme.primary
                      : control.hovered ? Theme.onSurface : Theme.outline
    }

    delegate: ItemDelegate {
        id: entry

        required property var modelData
        required property int index
        readonly property bool chosen: index === control.currentIndex

        width: ListView.view.width
        implicitHeight: 48
        leftPadding: 16
        rightPadding: 16
        text: modelData
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        Accessible.name: modelData

        contentItem: Text {
            text: entry.text
            font: Theme.bodyLarge
            color: entry.chosen ? Theme.onSecondaryContainer : Theme.onSurface
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        background: Rectangle {
            color: entry.chosen ? Theme.secondaryContainer : "transparent"

            Rectangle {
                anchors.fill: parent
                color: Theme.onSurface
                opacity: entry.down ? 0.12 : entry.highlighted || entry.hovered ? 0.08 : 0
            }
        }
    }

    popup: Popup {
        y: control.height + 4
        width: control.width
        height: Math.min(implicitHeight, control.Window.height - topMargin - bottomMargin)
        topMargin: 12
        bottomMargin: 12
        padding: 0
        topPadding: 8
        bottomPadding: 8

        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
        }

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            ScrollIndicator.vertical: ScrollIndicator {}
        }

        // Flat: the tone, not a shadow, sets the menu off from the page.
        background: Rectangle {
            radius: 4
            color: Theme.surfaceContainer
        }
    }
}
