import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// Who publishes the application: its name and rights, the publisher and the contact (both
// selectable), and the ways to the privacy policy and to the open-source licences.
ScreenPage {
    id: screen

    readonly property LegalScreenState screenState: legal

    title: "Informacje prawne"
    bodyMaxWidth: Theme.contentMaxWidth
    centred: false
    bodySpacing: 0
    onBackRequested: legal.back()

    LegalScreenState {
        id: legal
    }

    AppLogo {
        objectName: "appLogo"
        Layout.alignment: Qt.AlignHCenter
        size: 72
    }
    Label {
        objectName: "appName"
        Layout.fillWidth: true
        Layout.topMargin: 12
        text: legal.appName
        font: Theme.titleLarge
        color: Theme.onSurface
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.Heading
    }
    Label {
        objectName: "rightsNotice"
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 16
        text: "Wersja " + legal.version + "\n" + legal.rightsNotice
        font: Theme.bodyMedium
        color: Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    ListRow {
        objectName: "publisherRow"
        iconName: "business"
        title: "Wydawca"
        subtitle: legal.publisher
        opens: false
    }
    ListRow {
        objectName: "contactRow"
        iconName: "mail_outline"
        title: "Kontakt i pomoc"
        subtitle: legal.contact
        opens: false
    }
    ListRow {
        objectName: "privacyRow"
        iconName: "privacy_tip"
        title: "Polityka prywatności"
        subtitle: "Aplikacja nie zbiera i nie wysyła danych"
        onClicked: legal.privacyPolicyClicked()
    }
    ListRow {
        objectName: "licencesRow"
        iconName: "description"
        title: "Licencje oprogramowania open source"
        onClicked: legal.licencesClicked()
    }
}
