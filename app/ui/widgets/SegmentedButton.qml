import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// The Material 3 segmented button for one choice out of a few: the segments joined in one
// outlined pill, the chosen one filled in the secondary container colour with a check before
// its label. Tab reaches each segment, Space chooses the focused one, Left and Right move the
// choice. Screen readers see one radio button per segment.
Item {
    id: group

    // One entry per segment: { text, name }, name being the segment's objectName.
    property var segments: []
    property int currentIndex: 0

    // The user chose the segment at `index`; the owner sets currentIndex.
    signal activated(int index)

    function choose(index: int): void {
        if (index < 0 || index >= repeater.count)
            return
        activated(index)
        repeater.itemAt(index).forceActiveFocus(Qt.TabFocusReason)
    }

    implicitWidth: row.implicitWidth
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Theme.outline
    }

    Row {
        id: row
        anchors.fill: parent

        Repeater {
            id: repeater
            model: group.segments

            delegate: AbstractButton {
                id: segment

                required property var modelData
                required property int index
                readonly property bool first: index === 0
                readonly property bool last: index === repeater.count - 1
                readonly property color labelColour: checked ? Theme.onSecondaryContainer
                                                             : Theme.onSurface

                objectName: modelData.name
                width: group.width / Math.max(1, repeater.count)
                height: group.height
                text: modelData.text
                font: Theme.labelLarge
                focusPolicy: Qt.StrongFocus
                checkable: true
                // Pressing the chosen segment again must not leave none chosen.
                autoExclusive: true
                checked: group.currentIndex === index
                onClicked: group.activated(index)
                Keys.onLeftPressed: group.choose(index - 1)
                Keys.onRightPressed: group.choose(index + 1)

                Accessible.role: Accessible.RadioButton
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: checked
                Accessible.onPressAction: group.activated(index)
                Accessible.onToggleAction: group.activated(index)

                // Inside the outline; rounded on the pill's outer ends only, which the clip
                // makes of a pill reaching past the segment's inner edges.
                background: Item {
                    anchors.fill: parent
                    anchors.topMargin: 1
                    anchors.bottomMargin: 1
                    anchors.leftMargin: segment.first ? 1 : 0
                    anchors.rightMargin: segment.last ? 1 : 0
                    clip: true

                    Rectangle {
                        x: segment.first ? 0 : -height
                        width: parent.width + (segment.first ? 0 : height)
                               + (segment.last ? 0 : height)
                        height: parent.height
                        radius: height / 2
                        color: segment.checked ? Theme.secondaryContainer : "transparent"

                        // Hover, keyboard focus and press tint the segment in its label's
                        // colour.
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: segment.labelColour
                            opacity: segment.down || segment.visualFocus ? 0.12
                                                                         : segment.hovered ? 0.08
                                                                                           : 0
                        }
                    }
                }

                contentItem: Item {
                    implicitWidth: content.implicitWidth + 24
                    implicitHeight: content.implicitHeight

                    Row {
                        id: content
                        anchors.centerIn: parent
                        spacing: 8
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: segment.checked
                            name: "check"
                            size: 18
                            color: segment.labelColour
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: segment.text
                            font: segment.font
                            color: segment.labelColour
                            Accessible.ignored: true
                        }
                    }
                }

                // Between this segment and the next.
                Rectangle {
                    visible: !segment.last
                    x: parent.width - 1
                    width: 1
                    height: parent.height
                    color: Theme.outline
                }

                // The keyboard focus ring follows the segment's shape, square at inner edges.
                Item {
                    x: segment.first ? -4 : 0
                    y: -4
                    width: parent.width + (segment.first ? 4 : 0) + (segment.last ? 4 : 0)
                    height: parent.height + 8
                    visible: segment.visualFocus
                    clip: true

                    Rectangle {
                        x: segment.first ? 0 : -height
                        width: parent.width + (segment.first ? 0 : height)
                               + (segment.last ? 0 : height)
                        height: parent.height
                        radius: height / 2
                        color: "transparent"
                        border.width: 2
                        border.color: Theme.secondary
                    }
                    Rectangle {
                        visible: !segment.first
                        width: 2
                        height: parent.height
                        color: Theme.secondary
                    }
                    Rectangle {
                        visible: !segment.last
                        x: parent.width - width
                        width: 2
                        height: parent.height
                        color: Theme.secondary
                    }
                }
            }
        }
    }
}
