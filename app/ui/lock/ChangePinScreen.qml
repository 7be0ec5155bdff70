import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// Changing the PIN in three stages; leaving at any stage changes nothing.
Page {
    id: screen

    readonly property ChangePinScreenState screenState: changeState

    background: Rectangle { color: Theme.surface }

    ChangePinScreenState {
        id: changeState
    }

    header: ToolBar {
        Material.background: Theme.surface
        Material.foreground: Theme.onSurface
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                iconColor: Theme.onSurface
                tooltip: "Wstecz"
                onClicked: changeState.back()
            }
            Label {
                Layout.fillWidth: true
                text: "Zmień PIN"
                font: Theme.titleLarge
                color: Theme.onSurface
                elide: Text.ElideRight
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: Math.max(height, pad.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        PinPad {
            id: pad
            objectName: "pinPad"
            width: Math.min(flick.width - 32, 360)
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.height - implicitHeight) / 2)
            title: changeState.padTitle
            owner: changeState
            stageKey: changeState.stage
            message: changeState.message
            messageIsError: changeState.messageIsError
        }
    }
}
