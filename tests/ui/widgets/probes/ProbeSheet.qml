import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// A sheet of three rows, as the product's sheets build them.
BottomSheet {
    objectName: "probeSheet"

    Repeater {
        model: ["a", "b", "c"]
        delegate: ItemDelegate {
            required property string modelData
            objectName: "row_" + modelData
            Layout.fillWidth: true
            text: modelData
            onClicked: closeWith(modelData)
        }
    }
}
