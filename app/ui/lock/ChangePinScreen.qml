import QtQuick
import QtQuick.Layouts
import Quenvo.Ui

// Changing the PIN in three stages; leaving at any stage changes nothing.
ScreenPage {
    id: screen

    readonly property ChangePinScreenState screenState: changeState

    title: "Zmień PIN"
    onBackRequested: changeState.back()

    ChangePinScreenState {
        id: changeState
    }

    PinPad {
        objectName: "pinPad"
        Layout.fillWidth: true
        title: changeState.padTitle
        owner: changeState
        stageKey: changeState.stage
        message: changeState.message
        messageIsError: changeState.messageIsError
    }
}
