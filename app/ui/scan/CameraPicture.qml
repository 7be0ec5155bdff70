import QtQuick
import QtMultimedia
import Quenvo.Ui

// The camera's picture, cropped so that it covers the view.
VideoOutput {
    id: picture
    objectName: "cameraVideo"

    property QrScanner scanner: null

    fillMode: VideoOutput.PreserveAspectCrop
    onScannerChanged: if (scanner) scanner.showIn(picture)
    Component.onDestruction: if (scanner) scanner.showIn(null)
}
