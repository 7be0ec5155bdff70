import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// The camera pointed at the sender's cycling codes, with the count received so far.
ScreenPage {
    id: screen

    // The receiving screen, given by the flow that opens this one.
    property TransferReceiveScreenState receiver: null
    readonly property TransferScanScreenState screenState: scan

    title: "Zeskanuj kody kamerą"
    onBackRequested: scan.back()
    actions: [
        TorchButton {
            scanner: scan.scanner
        }
    ]

    TransferScanScreenState {
        id: scan
        receiver: screen.receiver
    }

    CameraView {
        parent: screen.contentItem
        anchors.fill: parent
        z: 1
        scanner: scan.scanner
        error: scan.cameraError
        hint: scan.progress
    }
}
