import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// A round button showing one icon; its tooltip is also its accessible name.
ToolButton {
    id: button

    property string iconName
    property string tooltip
    property color iconColor: Theme.onSurfaceVariant

    implicitWidth: 48
    implicitHeight: 48
    focusPolicy: Qt.NoFocus
    contentItem: Icon {
        name: button.iconName
        color: button.enabled ? button.iconColor : Theme.outlineVariant
    }
    ToolTip.text: tooltip
    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.delay: 500
    Accessible.name: tooltip
    Accessible.onPressAction: clicked()
}
