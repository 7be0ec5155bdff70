import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// The camera's picture until a code with an authenticator link is seen.
ScreenPage {
    id: screen

    readonly property ScanQrScreenState screenState: scan

    title: "Zeskanuj kod QR"
    onBackRequested: scan.back()
    actions: [
        TorchButton {
            scanner: scan.scanner
        }
    ]

    ScanQrScreenState {
        id: scan
    }

    CameraView {
        parent: screen.contentItem
        anchors.fill: parent
        z: 1
        scanner: scan.scanner
        error: scan.cameraError
        hint: "Skieruj aparat na kod QR pokazany przez serwis."
    }
}
