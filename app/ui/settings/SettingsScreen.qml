import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The settings and the rarely used functions in one scrolling list.
ScreenPage {
    id: screen

    // How the account list is read again after a failed wipe; given by the accounts screen.
    property AsyncCallback reloadAccounts
    readonly property SettingsScreenState screenState: settingsState

    title: "Ustawienia"
    bodyMaxWidth: Theme.contentMaxWidth
    centred: false
    bodySpacing: 0
    onBackRequested: settingsState.back()

    SettingsScreenState {
        id: settingsState
        reloadAccounts: screen.reloadAccounts
    }

    SettingsHeader {
        Layout.topMargin: 8
        text: "Bezpieczeństwo"
    }
    SettingsSwitchRow {
        objectName: "biometricRow"
        iconName: "face"
        title: settingsState.biometricTitle
        subtitle: settingsState.biometricSubtitle
        enabled: settingsState.biometricRowEnabled
        checked: settingsState.biometricsEnabled
        onToggled: {
            settingsState.biometricToggled(checked)
            // The switch shows the lock service's setting, not the click.
            checked = Qt.binding(() => settingsState.biometricsEnabled)
        }
    }
    SettingsRow {
        objectName: "autoLockRow"
        iconName: "timer"
        title: "Blokuj po wyjściu z aplikacji"
        subtitle: settingsState.autoLockText
        onClicked: settingsState.autoLockClicked()
    }
    SettingsRow {
        objectName: "changePinRow"
        iconName: "pin"
        title: "Zmień PIN"
        onClicked: settingsState.changePinClicked()
    }

    SettingsHeader {
        text: "Przenoszenie i kopia zapasowa"
    }
    SettingsRow {
        objectName: "sendRow"
        iconName: "send_to_mobile"
        title: "Wyślij konta na inne urządzenie"
        enabled: settingsState.sendEnabled
        onClicked: settingsState.sendClicked()
    }
    SettingsRow {
        objectName: "receiveRow"
        iconName: "download"
        title: "Odbierz konta z innego urządzenia"
        onClicked: settingsState.receiveClicked()
    }
    SettingsRow {
        objectName: "importOtherAppRow"
        iconName: "input"
        title: "Importuj z innej aplikacji"
        onClicked: settingsState.importOtherAppClicked()
    }
    SettingsRow {
        objectName: "exportRow"
        iconName: "upload_file"
        title: "Eksportuj zaszyfrowaną kopię"
        subtitle: "Plik chroniony hasłem"
        enabled: settingsState.exportEnabled
        onClicked: settingsState.exportClicked()
    }
    SettingsRow {
        objectName: "importRow"
        iconName: "restore"
        title: "Przywróć z kopii"
        onClicked: settingsState.importClicked()
    }

    SettingsHeader {
        text: "Prywatność"
    }
    // Information only: read, not activated.
    SettingsRowContent {
        objectName: "privacyRow"
        Layout.fillWidth: true
        Layout.topMargin: 12
        Layout.bottomMargin: 12
        name: objectName
        iconName: "privacy_tip"
        title: "Dane zostają na tym urządzeniu"
        subtitle: "Klucze są w bezpiecznym magazynie systemu (iOS: Keychain bez kopii w iCloud, "
                  + "Windows: DPAPI). Aplikacja nie wysyła żadnych danych i nie ma analityki."
        Accessible.role: Accessible.StaticText
        Accessible.name: title + ", " + subtitle
    }

    SettingsHeader {
        text: "Strefa niebezpieczna"
    }
    SettingsRow {
        objectName: "wipeRow"
        iconName: "delete_forever"
        title: "Usuń wszystkie dane"
        danger: true
        busy: settingsState.wiping
        onClicked: settingsState.wipeClicked()
    }

    SettingsHeader {
        text: "O aplikacji"
    }
    SettingsRow {
        objectName: "legalRow"
        iconName: "gavel"
        title: "Informacje prawne"
        subtitle: "Wydawca, polityka prywatności, licencje, wersja 1.0.0"
        chevron: true
        onClicked: settingsState.legalClicked()
    }

    // The list ends in blank space, also above a notice that is showing.
    Item {
        implicitHeight: 24 + (settingsState.host ? settingsState.host.noticeHeight : 0)
    }
}
