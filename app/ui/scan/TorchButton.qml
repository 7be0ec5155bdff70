import QtQuick
import Quenvo.Ui

// Switches the camera's torch; disabled where the camera has none.
IconButton {
    property QrScanner scanner: null

    objectName: "torchButton"
    iconName: "flashlight_on"
    iconColor: Theme.onSurface
    tooltip: "Latarka"
    focusPolicy: Qt.TabFocus
    enabled: scanner !== null && scanner.hasTorch
    onClicked: scanner.toggleTorch()
}
