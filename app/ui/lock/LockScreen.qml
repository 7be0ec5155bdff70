import QtQuick
import QtQuick.Layouts
import Quenvo.Ui

// Unlocking with the PIN or biometrics; the shell replaces it once the service unlocks.
ScreenPage {
    id: screen

    // What erasing everything means to the shell; without it the lock service erases.
    property AsyncCallback forgotPinAction
    readonly property LockScreenState screenState: lockState

    LockScreenState {
        id: lockState
        forgotPinAction: screen.forgotPinAction
    }

    Connections {
        target: screen.Window.window
        function onFrameSwapped() { lockState.firstFrameDrawn() }
    }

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
        detail: lockState.padDetail
        inputEnabled: lockState.padEnabled
        extraButton: lockState.biometricsEnabled ? biometricButton : null
    }
    TextButton {
        objectName: "forgotPinButton"
        Layout.alignment: Qt.AlignHCenter
        text: "Nie pamiętam PIN-u"
        // Reached with Tab; a click leaves the keyboard with the pad.
        focusPolicy: Qt.TabFocus
        onClicked: lockState.forgotPinClicked()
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
            focusPolicy: Qt.TabFocus
            enabled: lockState.padEnabled
            onClicked: lockState.biometricsClicked()
        }
    }
}
