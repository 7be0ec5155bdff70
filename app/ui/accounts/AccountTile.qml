import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// One account row: who it belongs to, its code, the countdown or the next-code button. A
// click copies the code, a long press opens the menu. Screen readers see one button.
ItemDelegate {
    id: tile

    property string accountId
    // The keyboard is on this row: the ring shows.
    property bool keyboardFocus: false
    property string title
    property string subtitle
    property string shownCode
    property string label
    property string avatarLetter
    property color avatarColour
    property bool hotp: false
    property bool expiring: false
    property int remaining: 0
    property real progress: 0

    signal copyRequested()
    signal menuRequested()
    signal nextRequested()

    readonly property color codeColour: expiring ? Theme.error : Theme.primary

    leftPadding: 16
    rightPadding: 4
    topPadding: 12
    bottomPadding: 12
    focusPolicy: Qt.NoFocus
    onClicked: copyRequested()
    onPressAndHold: menuRequested()
    Accessible.role: Accessible.Button
    Accessible.name: label
    // The row's own buttons are hidden from screen readers: their actions are the row's
    // (Qt Quick has no accessible action for a menu, so its keys are named).
    Accessible.description: "Menu konta: Shift+F10"
    Accessible.onPressAction: copyRequested()
    Accessible.onIncreaseAction: {
        if (hotp)
            nextRequested()
    }

    // The rows' own state layer: Material's ripple spills over the whole list in the software
    // renderer.
    background: RowBackground {
        control: tile
        focusRing: tile.keyboardFocus
    }

    contentItem: RowLayout {
        spacing: 0

        AccountAvatar {
            objectName: "avatar"
            letter: tile.avatarLetter
            colour: tile.avatarColour
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            spacing: 0

            Label {
                objectName: "tileTitle"
                Layout.fillWidth: true
                text: tile.title
                font: Theme.titleMedium
                color: Theme.onSurface
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Label {
                objectName: "tileSubtitle"
                Layout.fillWidth: true
                visible: tile.subtitle !== ""
                text: tile.subtitle
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Label {
                objectName: "tileCode"
                Layout.topMargin: 4
                text: tile.shownCode
                font.family: Theme.headlineMedium.family
                font.pixelSize: Theme.headlineMedium.pixelSize
                font.weight: 600
                font.letterSpacing: 2
                color: tile.codeColour
                Accessible.ignored: true
            }
        }
        Item {
            objectName: "countdown"
            visible: !tile.hotp
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            Layout.leftMargin: 8
            Accessible.ignored: true

            ProgressRing {
                objectName: "ring"
                anchors.fill: parent
                strokeWidth: 3
                progress: tile.progress
                color: tile.codeColour
                trackColor: Theme.surfaceContainerHighest
            }
            Label {
                objectName: "remaining"
                anchors.centerIn: parent
                text: tile.remaining
                font: Theme.labelSmall
                color: Theme.onSurfaceVariant
                Accessible.ignored: true
            }
        }
        IconButton {
            objectName: "nextButton"
            visible: tile.hotp
            Layout.leftMargin: 8
            iconName: "refresh"
            tooltip: "Następny kod"
            onClicked: tile.nextRequested()
            Accessible.ignored: true
        }
        IconButton {
            objectName: "moreButton"
            iconName: "more_vert"
            tooltip: "Więcej"
            onClicked: tile.menuRequested()
            Accessible.ignored: true
        }
    }
}
