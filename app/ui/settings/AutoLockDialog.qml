import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The auto-lock delay: one row per choice, the current one marked (none when the stored delay
// is another). Choosing a row answers its seconds; closing the dialog otherwise answers nothing.
AppDialog {
    id: dialog
    objectName: "autoLockDialog"

    // [{ seconds, label }], in their order.
    property var choices: []
    property int current: -1
    readonly property int markedIndex: choices.findIndex(choice => choice.seconds === current)

    function choose(seconds: int): void {
        closeWith(seconds)
    }

    title: "Blokuj po wyjściu z aplikacji"
    initialFocusItem: rows.count > 0 ? rows.itemAt(Math.max(0, markedIndex)) : null
    topPadding: 8
    bottomPadding: 8

    contentItem: ColumnLayout {
        spacing: 0
        Repeater {
            id: rows
            model: dialog.choices
            delegate: RadioDelegate {
                id: choiceRow
                required property var modelData
                required property int index
                readonly property bool marked: index === dialog.markedIndex

                objectName: "choice_" + modelData.seconds
                Layout.fillWidth: true
                leftPadding: 0
                rightPadding: 0
                leftInset: -24
                rightInset: -24
                focusPolicy: Qt.StrongFocus
                text: modelData.label
                checked: marked
                indicator: null
                background: RowBackground {
                    control: choiceRow
                }
                contentItem: RowLayout {
                    spacing: 16
                    Icon {
                        objectName: choiceRow.objectName + "Mark"
                        name: choiceRow.marked ? "radio_button_checked" : "radio_button_unchecked"
                        color: choiceRow.marked ? Theme.primary : Theme.onSurfaceVariant
                    }
                    Label {
                        Layout.fillWidth: true
                        text: choiceRow.text
                        font: Theme.bodyLarge
                        color: Theme.onSurface
                        wrapMode: Text.Wrap
                        Accessible.ignored: true
                    }
                }
                Accessible.name: text
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                onClicked: dialog.choose(modelData.seconds)
            }
        }
    }
}
