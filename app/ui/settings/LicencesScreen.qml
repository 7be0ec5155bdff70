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

    AppIdentity {
        Layout.fillWidth: true
        logoSize: 48
        logoMargin: 8
        appName: licences.appName
        version: licences.version
        rightsNotice: licences.rightsNotice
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
