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

    AppIdentity {
        Layout.fillWidth: true
        Layout.bottomMargin: 16
        logoSize: 72
        nameGap: 12
        appName: legal.appName
        version: legal.version
        rightsNotice: legal.rightsNotice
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
