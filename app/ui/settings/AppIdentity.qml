import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The application's logo, name, version and rights, centred: the head of the legal screen and
// of the licence page.
ColumnLayout {
    id: identity

    property real logoSize: 48
    property real logoMargin: 0
    // Between the logo (with its margin) and the name.
    property real nameGap: 0
    property string appName
    property string version
    property string rightsNotice

    spacing: 0

    AppLogo {
        objectName: "appLogo"
        Layout.alignment: Qt.AlignHCenter
        Layout.margins: identity.logoMargin
        size: identity.logoSize
    }
    Label {
        objectName: "appName"
        Layout.fillWidth: true
        Layout.topMargin: identity.nameGap
        text: identity.appName
        font: Theme.titleLarge
        color: Theme.onSurface
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.Heading
    }
    Label {
        objectName: "rightsNotice"
        Layout.fillWidth: true
        Layout.topMargin: 4
        text: "Wersja " + identity.version + "\n" + identity.rightsNotice
        font: Theme.bodyMedium
        color: Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
