import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// White centred text of 16 pixels over a soft black shadow, readable on any picture. The
// shadow is the text drawn faintly around itself, within 4 pixels.
Item {
    id: shadowed

    property string text

    implicitHeight: label.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Repeater {
        model: [[-2, 0], [2, 0], [0, -2], [0, 2], [-1.5, -1.5], [1.5, -1.5], [-1.5, 1.5],
            [1.5, 1.5], [-4, 0], [4, 0], [0, -4], [0, 4]]
        delegate: Label {
            required property var modelData
            x: modelData[0]
            y: modelData[1]
            width: shadowed.width
            text: shadowed.text
            color: Qt.rgba(0, 0, 0, modelData[0] * modelData[0] + modelData[1] * modelData[1] > 8
                           ? 0.2 : 0.45)
            font: label.font
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Accessible.ignored: true
        }
    }
    Label {
        id: label
        width: parent.width
        text: shadowed.text
        color: "white"
        font.pixelSize: 16
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Accessible.ignored: true
    }
}
