import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.App

// The first page of the main stack: the account list (a stand-in until the list arrives).
Page {
    id: screen

    property AccountRepository repository
    property AppLockService lockService
    property ClipboardService clipboard
    property UiHost host
    property bool settingsAvailable: false
    // Why the account list could not be read, empty while it loads or once it is there.
    property string loadError
    property AsyncCallback retryLoad

    signal settingsRequested()

    background: Rectangle { color: Theme.surface }

    header: ToolBar {
        background: Rectangle { color: Theme.surface }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            AppLogo { size: 32 }
            Label {
                Layout.fillWidth: true
                text: "Quenvo Auth"
                font: Theme.titleLarge
                color: Theme.onSurface
            }
            IconButton {
                objectName: "lockButton"
                iconName: "lock"
                tooltip: "Zablokuj"
                onClicked: screen.lockService.lock()
            }
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 16

        Label {
            objectName: "emptyHeading"
            Layout.alignment: Qt.AlignHCenter
            visible: screen.loadError === ""
            text: "Nie masz jeszcze kont"
            font: Theme.headlineSmall
            color: Theme.onSurface
        }
        Label {
            objectName: "loadError"
            Layout.fillWidth: true
            visible: screen.loadError !== ""
            text: screen.loadError
            font: Theme.bodyMedium
            color: Theme.error
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Button {
            objectName: "retryLoadButton"
            Layout.alignment: Qt.AlignHCenter
            visible: screen.loadError !== ""
            text: "Spróbuj ponownie"
            onClicked: if (screen.retryLoad) screen.retryLoad.invoke()
            Accessible.onPressAction: clicked()
        }
    }
}
