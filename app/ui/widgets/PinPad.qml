import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// Six dots, a status line and the keypad. The owner decides what the PIN means and what the
// status line says; `stageKey` is the owner's stage, and each change of it gives a fresh pad.
FocusScope {
    id: pad

    property string title
    property PinPadOwner owner
    property string message
    property bool messageIsError: false
    // Further lines under the message, in the secondary text colour.
    property string detail
    // Whether digits are accepted (the pad's own `enabled` parameter).
    property bool inputEnabled: true
    // Shown in the keypad's bottom-left cell.
    property Component extraButton: null
    property var stageKey
    readonly property PinPadState padState: pinState

    implicitWidth: 360
    implicitHeight: column.implicitHeight
    focus: true
    // Tab comes back to the digits from the buttons around the pad.
    activeFocusOnTab: true
    Component.onCompleted: forceActiveFocus()
    onStageKeyChanged: pinState.reset()

    PinPadState {
        id: pinState
        owner: pad.owner
        enabled: pad.inputEnabled
    }

    Keys.onPressed: (event) => {
        event.accepted = pinState.handleKey(event.key, event.text, event.isAutoRepeat)
    }

    ColumnLayout {
        id: column
        width: Math.min(pad.width, 360)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16

        Label {
            objectName: "padTitle"
            Layout.alignment: Qt.AlignHCenter
            text: pad.title
            font: Theme.titleLarge
            color: Theme.onSurface
        }

        Row {
            objectName: "dots"
            Layout.alignment: Qt.AlignHCenter
            spacing: 14
            Accessible.role: Accessible.StaticText
            Accessible.name: pinState.dotsLabel

            Repeater {
                model: 6
                Rectangle {
                    required property int index
                    width: 14
                    height: 14
                    radius: 7
                    border.width: 2
                    border.color: Theme.primary
                    color: index < pinState.enteredCount ? Theme.primary : "transparent"
                }
            }
        }

        // A fixed height for one or two lines, so that the keypad stays put; a longer message
        // (a store failure) moves it rather than being cut.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(48, status.implicitHeight)

            Column {
                id: status
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Label {
                    objectName: "statusMessage"
                    width: parent.width
                    visible: pad.message !== ""
                    text: pad.message
                    color: pad.messageIsError ? Theme.error : Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
                Label {
                    objectName: "statusDetail"
                    width: parent.width
                    visible: pad.message !== "" && pad.detail !== ""
                    text: pad.detail
                    color: Theme.onSurfaceVariant
                    font: Theme.bodySmall
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            BusyIndicator {
                objectName: "spinner"
                anchors.centerIn: parent
                width: 36
                height: 36
                visible: pad.message === "" && pinState.busy
                running: visible
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 3
            rowSpacing: 8

            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9"]
                Item {
                    required property string modelData
                    Layout.fillWidth: true
                    Layout.preferredHeight: 72
                    PinPadButton {
                        objectName: "digit" + parent.modelData
                        anchors.centerIn: parent
                        digit: parent.modelData
                        enabled: pad.inputEnabled
                        onClicked: pinState.press(digit)
                    }
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 72
                Loader {
                    objectName: "extraSlot"
                    anchors.centerIn: parent
                    sourceComponent: pad.extraButton
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 72
                PinPadButton {
                    objectName: "digit0"
                    anchors.centerIn: parent
                    digit: "0"
                    enabled: pad.inputEnabled
                    onClicked: pinState.press(digit)
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 72
                IconButton {
                    objectName: "backspaceButton"
                    anchors.centerIn: parent
                    width: 72
                    height: 72
                    iconName: "backspace"
                    tooltip: "Usuń cyfrę"
                    // It still removes digits typed before the pad was disabled.
                    enabled: pad.inputEnabled || pinState.enteredCount > 0
                    onClicked: pinState.backspace()
                }
            }
        }
    }
}
