import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// Receiving accounts from another device: the source view until the sealed text is complete,
// then the code view. Ctrl+V on the source view reads a pasted image of one frame.
ScreenPage {
    id: screen

    readonly property TransferReceiveScreenState screenState: receive

    title: "Odbierz konta"
    bodyMaxWidth: Theme.contentMaxWidth
    centred: false
    initialFocusItem: openRow
    onBackRequested: receive.back()

    TransferReceiveScreenState {
        id: receive
    }

    Shortcut {
        sequences: [StandardKey.Paste]
        enabled: !receive.received && !receive.reading
        onActivated: receive.pasteImage()
    }

    // Source view.
    Label {
        objectName: "sourceText"
        Layout.fillWidth: true
        visible: !receive.received
        text: "Na drugim urządzeniu wybierz „Wyślij konta”. Potem zeskanuj pokazane kody QR albo otwórz zapisany plik."
        font: Theme.bodyLarge
        color: Theme.onSurface
        wrapMode: Text.Wrap
    }
    ItemDelegate {
        id: openRow
        objectName: "openFileRow"
        Layout.fillWidth: true
        visible: !receive.received
        enabled: !receive.reading
        leftPadding: 0
        rightPadding: 0
        leftInset: -16
        rightInset: -16
        focusPolicy: Qt.StrongFocus
        Accessible.name: "Otwórz plik .quenvoauth lub obraz z kodem QR"
        Accessible.onPressAction: clicked()
        onClicked: receive.openFile()
        contentItem: RowLayout {
            spacing: 16
            Icon {
                name: "file_open"
                size: 24
                color: Theme.onSurfaceVariant
                // Taking no other file while files are read.
                opacity: openRow.enabled ? 1 : 0.38
            }
            Label {
                Layout.fillWidth: true
                text: "Otwórz plik .quenvoauth lub obraz z kodem QR"
                font: Theme.bodyLarge
                color: Theme.onSurface
                opacity: openRow.enabled ? 1 : 0.38
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
            BusyIndicator {
                objectName: "readingIndicator"
                visible: receive.reading && !receive.searching
                running: visible
                implicitWidth: 24
                implicitHeight: 24
                Accessible.name: "Odczytywanie pliku"
            }
        }
    }

    // The camera, while the system has one.
    CameraPresence {
        id: cameras
    }
    ItemDelegate {
        objectName: "scanCameraRow"
        Layout.fillWidth: true
        visible: cameras.available && !receive.received
        enabled: !receive.reading
        leftPadding: 0
        rightPadding: 0
        leftInset: -16
        rightInset: -16
        focusPolicy: Qt.StrongFocus
        Accessible.name: "Zeskanuj kody kamerą"
        Accessible.onPressAction: clicked()
        onClicked: receive.scanWithCamera()
        contentItem: RowLayout {
            spacing: 16
            Icon {
                name: "photo_camera"
                size: 24
                color: Theme.onSurfaceVariant
            }
            Label {
                Layout.fillWidth: true
                text: "Zeskanuj kody kamerą"
                font: Theme.bodyLarge
                color: Theme.onSurface
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
        }
    }

    // While the chosen images are searched for codes, one after another; its "Anuluj" stops
    // the search, and so does Escape.
    DecodingProgress {
        objectName: "decoding"
        Layout.alignment: Qt.AlignHCenter
        visible: receive.searching
        onCancelRequested: receive.cancelReading()
    }
    Shortcut {
        sequence: StandardKey.Cancel
        enabled: receive.reading
        onActivated: receive.cancelReading()
    }

    // Code view.
    Label {
        objectName: "codeText"
        Layout.fillWidth: true
        visible: receive.received
        text: "Dane odebrane. Wpisz kod transferu widoczny na drugim urządzeniu."
        font: Theme.bodyLarge
        color: Theme.onSurface
        wrapMode: Text.Wrap
    }
    FormField {
        id: codeField
        objectName: "codeField"
        Layout.fillWidth: true
        visible: receive.received
        label: "Kod transferu"
        hint: "XXXXX-XXXXX"
        error: receive.error
        field.inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
        field.onTextChanged: receive.code = field.text
        field.onAccepted: receive.importAccounts()
        // The code view comes once, when the package is complete; the field takes the keys.
        onVisibleChanged: if (visible) field.forceActiveFocus(Qt.OtherFocusReason)
    }
    FilledButton {
        objectName: "importButton"
        Layout.alignment: Qt.AlignRight
        visible: receive.received
        enabled: !receive.busy
        busy: receive.busy
        text: receive.busy ? "Odszyfrowywanie…" : "Dodaj konta"
        onClicked: receive.importAccounts()
    }
}
