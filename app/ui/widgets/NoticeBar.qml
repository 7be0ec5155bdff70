import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// The transient notice at the bottom of the window, shown by the host's snack(). A text too
// long for one line wraps to a second; the host learns how much of the window it covers.
Rectangle {
    id: bar
    objectName: "noticeBar"

    property WindowUiHost host

    anchors.bottom: parent.bottom
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottomMargin: 16
    z: 1000
    width: Math.min(parent.width - 32, Theme.contentMaxWidth, label.implicitWidth + 32)
    height: Math.max(48, label.implicitHeight + 28)
    radius: 4
    color: Theme.inverseSurface
    visible: host !== null && host.noticeVisible
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Binding {
        target: bar.host
        when: bar.host !== null
        property: "noticeHeight"
        value: bar.visible ? bar.height + bar.anchors.bottomMargin : 0
    }

    Label {
        id: label
        objectName: "noticeText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        text: bar.host ? bar.host.notice : ""
        color: Theme.inverseOnSurface
        font: Theme.bodyMedium
    }
}
