import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The first-start PIN set-up; there is no way out other than completing it.
ScreenPage {
    id: screen

    readonly property PinSetupScreenState screenState: setupState

    PinSetupScreenState {
        id: setupState
    }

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
        Accessible.role: Accessible.Heading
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
