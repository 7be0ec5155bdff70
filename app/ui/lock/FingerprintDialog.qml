import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The application's own prompt for a fingerprint reader, which shows none: the reason, what to
// do, the reader's requests for another try, and "Anuluj". It closes by itself once the
// verification is over; closed any other way (the button, Escape, the window discarding its
// dialogs) it ends the verification.
AppDialog {
    id: dialog
    objectName: "fingerprintDialog"

    // The VerificationPrompt of the verification under way.
    property QtObject prompt

    title: prompt ? prompt.reason : ""
    dismissible: false
    initialFocusItem: cancelButton

    Connections {
        target: dialog.prompt
        function onEnded() { dialog.close() }
    }

    FontMetrics {
        id: messageMetrics
        font: Theme.bodyMedium
    }

    contentItem: ColumnLayout {
        spacing: 12
        Icon {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            name: "fingerprint"
            size: 64
            color: Theme.primary
        }
        Label {
            objectName: "fingerprintInstruction"
            Layout.fillWidth: true
            text: "Przyłóż palec do czytnika"
            font: Theme.bodyLarge
            color: Theme.onSurface
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "fingerprintMessage"
            Layout.fillWidth: true
            // Its line is kept while empty, so that the dialog does not jump when the reader
            // asks for another try.
            Layout.minimumHeight: messageMetrics.height
            text: dialog.prompt ? dialog.prompt.message : ""
            font: Theme.bodyMedium
            color: Theme.error
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
    buttons: [
        TextButton {
            id: cancelButton
            objectName: "cancelButton"
            text: "Anuluj"
            onClicked: dialog.close()
        }
    ]
}
