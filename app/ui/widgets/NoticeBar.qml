import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// The transient notice at the bottom of the window, shown by the host's snack().
Rectangle {
    id: bar

    property WindowUiHost host

    anchors.bottom: parent.bottom
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottomMargin: 16
    z: 1000
    width: Math.min(parent.width - 32, label.implicitWidth + 32)
    height: 48
    radius: 4
    color: Theme.inverseSurface
    visible: host !== null && host.noticeVisible
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Label {
        id: label
        objectName: "noticeText"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: bar.host ? bar.host.notice : ""
        color: Theme.inverseOnSurface
        font: Theme.bodyMedium
    }
}
