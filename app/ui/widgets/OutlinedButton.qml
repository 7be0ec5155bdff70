import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The Material 3 outlined button: the filled button's shape and states with a 1 px outline
// instead of a container, the label in the primary colour. A label longer than the button may
// be wide wraps onto more lines.
FilledButton {
    id: control

    containerColor: "transparent"
    contentColor: Theme.primary
    outlineColor: Theme.outline
    leftPadding: iconName !== "" ? 16 : 24
    rightPadding: 24
    topPadding: 10
    bottomPadding: 10
    implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)

    contentItem: RowLayout {
        spacing: 8
        Icon {
            visible: control.iconName !== ""
            name: control.iconName
            size: 18
            color: control.shownContentColor
        }
        Label {
            Layout.fillWidth: true
            text: control.text
            font: control.font
            color: control.shownContentColor
            wrapMode: Text.Wrap
            horizontalAlignment: lineCount > 1 ? Text.AlignHCenter : Text.AlignLeft
            Accessible.ignored: true
        }
    }
}
