import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The licence page: the application, its version and rights, then every part of other
// people's work that it ships, each opening its full licence text.
ScreenPage {
    id: screen

    readonly property LicencesScreenState screenState: licences

    title: "Licencje open source"
    bodyMaxWidth: Theme.contentMaxWidth
    centred: false
    bodySpacing: 0
    onBackRequested: licences.back()

    LicencesScreenState {
        id: licences
    }

    AppLogo {
        objectName: "appLogo"
        Layout.alignment: Qt.AlignHCenter
        Layout.margins: 8
        size: 48
    }
    Label {
        objectName: "appName"
        Layout.fillWidth: true
        text: licences.appName
        font: Theme.titleLarge
        color: Theme.onSurface
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.Heading
    }
    Label {
        objectName: "rightsNotice"
        Layout.fillWidth: true
        Layout.topMargin: 4
        text: "Wersja " + licences.version + "\n" + licences.rightsNotice
        font: Theme.bodyMedium
        color: Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    Label {
        Layout.fillWidth: true
        Layout.topMargin: 24
        Layout.bottomMargin: 4
        text: "Aplikacja korzysta z tych bibliotek i zasobów:"
        font: Theme.titleSmall
        color: Theme.onSurface
        wrapMode: Text.Wrap
    }
    Repeater {
        model: licences.licences
        ListRow {
            required property var modelData
            required property int index
            objectName: "licence_" + modelData.file
            title: modelData.name
            subtitle: modelData.licence
            onClicked: licences.licenceClicked(index)
        }
    }
}
