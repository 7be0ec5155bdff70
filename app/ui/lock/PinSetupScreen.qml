import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The first-start PIN set-up; there is no way out other than completing it.
Page {
    id: screen

    readonly property PinSetupScreenState screenState: setupState

    background: Rectangle { color: Theme.surface }

    PinSetupScreenState {
        id: setupState
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: Math.max(height, content.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: Math.min(flick.width - 32, 360)
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.height - implicitHeight) / 2)
            spacing: 16

            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "shield"
                size: 56
                color: Theme.primary
            }
            Label {
                objectName: "heading"
                Layout.alignment: Qt.AlignHCenter
                text: "Witaj w Quenvo Auth"
                font: Theme.headlineSmall
                color: Theme.onSurface
            }
            Label {
                objectName: "intro"
                Layout.fillWidth: true
                text: "Ustaw 6-cyfrowy PIN, który chroni Twoje kody."
                font: Theme.bodyMedium
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            PinPad {
                objectName: "pinPad"
                Layout.fillWidth: true
                Layout.topMargin: 8
                title: setupState.padTitle
                owner: setupState
                stageKey: setupState.stage
                message: setupState.message
                messageIsError: setupState.messageIsError
            }
        }
    }
}
