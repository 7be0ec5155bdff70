import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// The list of accounts with their codes, the search, the add button and the top bar.
Page {
    id: screen

    property bool settingsAvailable: false
    // Why the account list could not be loaded; empty normally.
    property string loadError
    property AsyncCallback retryLoad
    readonly property AccountsScreenState screenState: accountsState

    signal settingsRequested()

    background: Rectangle { color: Theme.surface }

    AccountsScreenState {
        id: accountsState
        retryLoad: screen.retryLoad
    }

    header: ToolBar {
        Material.background: Theme.surface
        Material.elevation: 0
        leftPadding: 16
        rightPadding: 4

        RowLayout {
            anchors.fill: parent
            spacing: 0
            AppLogo {
                size: 32
            }
            Label {
                objectName: "screenTitle"
                Layout.leftMargin: 12
                Layout.fillWidth: true
                text: "Quenvo Auth"
                font: Theme.titleLarge
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            IconButton {
                objectName: "lockButton"
                iconName: "lock_outline"
                tooltip: "Zablokuj"
                onClicked: accountsState.lockClicked()
            }
            IconButton {
                objectName: "settingsButton"
                visible: screen.settingsAvailable
                iconName: "settings"
                tooltip: "Ustawienia"
                onClicked: screen.settingsRequested()
            }
        }
    }

    // Not loaded yet: progress, or why loading failed.
    Item {
        anchors.fill: parent
        visible: !accountsState.loaded

        BusyIndicator {
            objectName: "loadingIndicator"
            anchors.centerIn: parent
            running: visible
            visible: screen.loadError === "" || accountsState.retrying
        }
        ColumnLayout {
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 420)
            spacing: 16
            visible: screen.loadError !== "" && !accountsState.retrying

            Label {
                objectName: "loadError"
                Layout.fillWidth: true
                text: screen.loadError
                font: Theme.bodyLarge
                color: Theme.onSurface
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            Button {
                objectName: "retryButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Spróbuj ponownie"
                font: Theme.labelLarge
                flat: true
                Material.foreground: Theme.primary
                onClicked: accountsState.retryClicked()
                Accessible.onPressAction: clicked()
            }
        }
    }

    AccountsEmptyState {
        objectName: "emptyState"
        anchors.fill: parent
        visible: accountsState.loaded && accountsState.accountCount === 0
        onAddRequested: accountsState.addClicked()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: accountsState.loaded && accountsState.accountCount > 0

        TextField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            visible: accountsState.searchShown
            placeholderText: "Szukaj"
            leftPadding: 44
            selectByMouse: true
            text: accountsState.search
            onTextEdited: accountsState.search = text
            Accessible.name: "Szukaj"

            Icon {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                color: Theme.onSurfaceVariant
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "noResults"
                anchors.centerIn: parent
                visible: accountsState.noResults
                text: "Brak wyników"
                font: Theme.bodyLarge
                color: Theme.onSurfaceVariant
            }
            ListView {
                id: list
                objectName: "accountList"
                anchors.fill: parent
                clip: true
                model: accountsState.model
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                // Room below the last row, so that the add button covers none of it.
                footer: Item { height: 96 }

                delegate: AccountTile {
                    objectName: "tile_" + model.accountId
                    width: ListView.view.width
                    title: model.title
                    subtitle: model.subtitle
                    shownCode: model.shownCode
                    label: model.accessibleLabel
                    avatarLetter: model.avatarLetter
                    avatarColour: model.avatarColour
                    hotp: model.hotp
                    expiring: model.expiring
                    remaining: model.remaining
                    progress: model.progress
                    onCopyRequested: accountsState.rowClicked(model.accountId)
                    onMenuRequested: accountsState.menuClicked(model.accountId)
                    onNextRequested: accountsState.nextClicked(model.accountId)

                    Rectangle {
                        anchors.bottom: parent.bottom
                        anchors.left: parent.left
                        anchors.right: parent.right
                        height: 1
                        visible: model.index < list.count - 1
                        color: Theme.outlineVariant
                    }
                }
            }
        }
    }

    Button {
        id: addButton
        objectName: "addButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: accountsState.loaded && accountsState.accountCount > 0
        text: "Dodaj"
        font: Theme.labelLarge
        focusPolicy: Qt.NoFocus
        leftPadding: 16
        rightPadding: 20
        Material.elevation: 3
        contentItem: RowLayout {
            spacing: 12
            Icon {
                name: "add"
                color: Theme.onPrimaryContainer
            }
            Label {
                text: addButton.text
                font: addButton.font
                color: Theme.onPrimaryContainer
                Accessible.ignored: true
            }
        }
        background: Rectangle {
            implicitHeight: 56
            radius: 16
            color: Theme.primaryContainer
            opacity: addButton.down ? 0.85 : 1
        }
        onClicked: accountsState.addClicked()
        Accessible.onPressAction: clicked()
    }
}
