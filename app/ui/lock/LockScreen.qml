import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// Unlocking with the PIN or biometrics; the shell replaces it once the service unlocks.
Page {
    id: screen

    // What erasing everything means to the shell; without it the lock service erases.
    property AsyncCallback forgotPinAction
    readonly property LockScreenState screenState: lockState

    background: Rectangle { color: Theme.surface }

    LockScreenState {
        id: lockState
        forgotPinAction: screen.forgotPinAction
    }

    Connections {
        target: screen.Window.window
        function onFrameSwapped() { lockState.firstFrameDrawn() }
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
                name: "lock"
                size: 56
                color: Theme.primary
            }
            PinPad {
                id: pad
                objectName: "pinPad"
                Layout.fillWidth: true
                title: "Wpisz PIN"
                owner: lockState
                message: lockState.padMessage
                messageIsError: lockState.padMessageIsError
                inputEnabled: lockState.padEnabled
                extraButton: lockState.biometricsEnabled ? biometricButton : null
            }
            Button {
                objectName: "forgotPinButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Nie pamiętam PIN-u"
                font: Theme.labelLarge
                flat: true
                Material.foreground: Theme.primary
                focusPolicy: Qt.NoFocus
                onClicked: lockState.forgotPinClicked()
                Accessible.onPressAction: clicked()
            }
        }
    }

    Component {
        id: biometricButton
        IconButton {
            objectName: "biometricButton"
            width: 72
            height: 72
            iconName: "fingerprint"
            iconColor: Theme.primary
            tooltip: lockState.biometricTooltip
            enabled: lockState.padEnabled
            onClicked: lockState.biometricsClicked()
        }
    }
}
