import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// The PIN pad alone, with an extra button in its slot.
Page {
    id: page

    property PinPadOwner owner
    property string message
    property bool messageIsError: false

    background: Rectangle { color: Theme.surface }

    AppLogo {
        objectName: "logo"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        size: 72
    }

    PinPad {
        objectName: "pinPad"
        anchors.centerIn: parent
        width: Math.min(page.width - 32, 360)
        title: "Wpisz PIN"
        owner: page.owner
        message: page.message
        messageIsError: page.messageIsError
        extraButton: Component {
            IconButton {
                objectName: "extraButton"
                width: 72
                height: 72
                iconName: "fingerprint"
                iconColor: Theme.primary
                tooltip: "Odblokuj: biometria"
            }
        }
    }
}
