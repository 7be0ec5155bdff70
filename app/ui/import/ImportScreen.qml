import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// Accounts from another authenticator: export files, images of export QR codes and pasted
// export links, then what was found, each account with its check box, and "Importuj (N)".
ScreenPage {
    id: screen

    // An export link to begin with, from the add-account flow.
    property string link
    readonly property ImportScreenState screenState: importing

    title: "Importuj z innej aplikacji"
    bodyMaxWidth: Theme.contentMaxWidth
    centred: false
    initialFocusItem: filesRow
    onBackRequested: importing.back()
    // In the top bar, in view however long the list.
    actions: FilledButton {
        objectName: "importButton"
        Layout.rightMargin: 8
        visible: importing.found
        enabled: importing.checkedCount > 0 && !importing.busy && !importing.reading
        busy: importing.busy
        text: importing.importText
        onClicked: importing.importAccounts()
    }

    ImportScreenState {
        id: importing
        link: screen.link
    }

    Label {
        objectName: "introText"
        Layout.fillWidth: true
        visible: !importing.found
        text: "Wybierz plik eksportu z innej aplikacji albo zrzuty ekranu z jej kodami QR "
              + "eksportu. Nic nie zostanie zapisane, zanim nie potwierdzisz."
        font: Theme.bodyLarge
        color: Theme.onSurface
        wrapMode: Text.Wrap
    }
    ListRow {
        id: filesRow
        objectName: "filesRow"
        enabled: !importing.reading && !importing.busy
        iconName: "file_open"
        title: "Wybierz pliki"
        subtitle: "Eksport Aegis, 2FAS lub andOTP, lista linków otpauth:// albo obraz z kodem QR "
                  + "eksportu"
        onClicked: importing.openFiles()
    }
    ListRow {
        objectName: "pasteRow"
        enabled: !importing.reading && !importing.busy
        iconName: "content_paste"
        title: "Wklej link eksportu"
        subtitle: "otpauth-migration://…"
        onClicked: importing.pasteLink()
    }

    RowLayout {
        objectName: "readingRow"
        Layout.fillWidth: true
        visible: importing.reading
        spacing: 16
        BusyIndicator {
            running: parent.visible
            implicitWidth: 24
            implicitHeight: 24
            Accessible.name: "Odczytywanie plików"
        }
        Label {
            Layout.fillWidth: true
            text: importing.decoding ? "Szukanie kodu QR na obrazie…" : "Odczytywanie…"
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        // Stops the search of an image for a code; Escape as well.
        TextButton {
            objectName: "cancelReadingButton"
            visible: importing.decoding
            text: "Anuluj"
            onClicked: importing.cancelReading()
        }
    }
    Shortcut {
        sequence: StandardKey.Cancel
        enabled: importing.decoding
        onActivated: importing.cancelReading()
    }

    Label {
        objectName: "missingText"
        Layout.fillWidth: true
        visible: text !== ""
        text: importing.missingText
        font: Theme.bodyLarge
        color: Theme.primary
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    SettingsHeader {
        objectName: "foundHeader"
        visible: accountRows.count > 0
        text: "Znalezione konta"
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        visible: accountRows.count > 0
        Repeater {
            id: accountRows
            model: importing.preview
            delegate: TransferAccountRow {
                objectName: "account_" + index
                Layout.fillWidth: true
                title: model.title
                subtitle: model.subtitle
                checked: model.checked
                enabled: !model.present && !importing.busy
                Accessible.description: model.present ? "Konto już jest na liście" : ""
                onToggled: {
                    importing.setChecked(index, checked)
                    // The box shows the preview's tick, not the click.
                    checked = Qt.binding(() => model.checked)
                }
            }
        }
    }

    SettingsHeader {
        objectName: "skippedHeader"
        visible: importing.skipped.length > 0
        text: "Pominięte"
    }
    Repeater {
        model: importing.skipped
        delegate: ListRow {
            required property var modelData
            required property int index
            objectName: "skipped_" + index
            opens: false
            iconName: "block"
            title: modelData.name
            subtitle: modelData.reason
        }
    }
}
