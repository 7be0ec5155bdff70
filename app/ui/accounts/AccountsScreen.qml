import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// The list of accounts with their codes, the search, the add button and the top bar.
Page {
    id: screen

    // Why the account list could not be loaded; empty normally.
    property string loadError
    property AsyncCallback retryLoad
    readonly property AccountsScreenState screenState: accountsState

    // The list takes the keys while the screen is on top and no dialog is open.
    readonly property bool keysActive: visible && accountsState.loaded

    // The focused row's account, empty while no row has the keyboard.
    function focusedAccount(): string {
        return list.activeFocus && list.currentItem ? list.currentItem.accountId : ""
    }

    function focusSearch(): void {
        accountsState.openSearch()
        searchField.forceActiveFocus(Qt.ShortcutFocusReason)
        searchField.cursorPosition = searchField.length
    }

    function focusRow(index: int): void {
        if (list.count === 0)
            return
        list.currentIndex = Math.max(0, Math.min(index, list.count - 1))
        list.forceActiveFocus(Qt.TabFocusReason)
        list.positionViewAtIndex(list.currentIndex, ListView.Contain)
    }

    // The keys go to the rows whenever the list appears, and when the screen is back on top.
    function focusList(): void {
        if (!list.visible || (searchField.activeFocus && accountsState.search !== ""))
            return
        list.currentIndex = -1
        list.forceActiveFocus(Qt.OtherFocusReason)
    }
    Component.onCompleted: focusList()
    StackView.onActivated: focusList()

    background: Rectangle { color: Theme.surface }
    Accessible.name: "Konta"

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
                focusPolicy: Qt.TabFocus
                onClicked: accountsState.lockClicked()
            }
            IconButton {
                objectName: "settingsButton"
                iconName: "settings"
                tooltip: "Ustawienia"
                focusPolicy: Qt.TabFocus
                onClicked: accountsState.settingsClicked()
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
            TextButton {
                objectName: "retryButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Spróbuj ponownie"
                onClicked: accountsState.retryClicked()
            }
        }
    }

    AccountsEmptyState {
        objectName: "emptyState"
        anchors.fill: parent
        visible: accountsState.loaded && accountsState.accountCount === 0
        decoding: accountsState.decoding
        onAddRequested: accountsState.addClicked()
        onCancelDecodingRequested: accountsState.cancelDecodingClicked()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: accountsState.loaded && accountsState.accountCount > 0

        TextField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.contentMaxWidth - 32
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            visible: accountsState.searchShown
            placeholderText: "Szukaj"
            placeholderTextColor: Theme.onSurfaceVariant
            leftPadding: 44
            selectByMouse: true
            text: accountsState.search
            onTextEdited: accountsState.search = text
            onAccepted: accountsState.searchAccepted()
            Keys.onEscapePressed: {
                accountsState.closeSearch()
                screen.focusList()
            }
            Keys.onDownPressed: screen.focusRow(0)
            Accessible.name: "Szukaj"
            Accessible.role: Accessible.EditableText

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
                onVisibleChanged: screen.focusList()
                Accessible.role: Accessible.List
                Accessible.name: "Konta"
                anchors.fill: parent
                clip: true
                model: accountsState.model
                boundsBehavior: Flickable.StopAtBounds
                // The rows take the keys from the start; a row is focused (and ringed) once the
                // arrows reach it.
                focus: true
                activeFocusOnTab: true
                keyNavigationEnabled: false
                currentIndex: -1
                Keys.onUpPressed: {
                    if (currentIndex > 0)
                        screen.focusRow(currentIndex - 1)
                    else if (searchField.visible)
                        searchField.forceActiveFocus(Qt.BacktabFocusReason)
                }
                Keys.onDownPressed: screen.focusRow(currentIndex + 1)
                Keys.onEscapePressed: event => {
                    event.accepted = accountsState.search !== ""
                    accountsState.closeSearch()
                }
                Keys.onPressed: event => {
                    const outcome = accountsState.listKeyPressed(event.key, event.modifiers,
                                                                 event.text,
                                                                 screen.focusedAccount())
                    if (outcome === AccountsScreenState.KeyOutcome.searching)
                        screen.focusSearch()
                    event.accepted = outcome !== AccountsScreenState.KeyOutcome.ignored
                }
                ScrollBar.vertical: AppScrollBar {}
                // Room below the last row, so that the add button covers none of it, also
                // while it stands above a notice.
                footer: Item { height: 96 + (accountsState.host ? accountsState.host.noticeHeight : 0) }

                // Rows no wider than a readable line, centred; the list itself spans the
                // window so that it scrolls from anywhere.
                delegate: AccountTile {
                    objectName: "tile_" + model.accountId
                    accountId: model.accountId
                    keyboardFocus: ListView.isCurrentItem && list.activeFocus
                    width: Math.min(ListView.view.width, Theme.contentMaxWidth)
                    x: (ListView.view.width - width) / 2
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

    // The extended floating action button.
    Button {
        id: addButton
        objectName: "addButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        // Above the notice while one shows.
        anchors.bottomMargin: 16 + (accountsState.host ? accountsState.host.noticeHeight : 0)
        Behavior on anchors.bottomMargin {
            NumberAnimation {
                duration: 150
                easing.type: Easing.OutCubic
            }
        }
        visible: accountsState.loaded && accountsState.accountCount > 0 && !accountsState.decoding
        text: "Dodaj"
        font: Theme.labelLarge
        // Reached with Tab; a click leaves the keyboard focus where it was.
        focusPolicy: Qt.TabFocus
        leftPadding: 16
        rightPadding: 20
        topInset: 0
        bottomInset: 0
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

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Theme.onPrimaryContainer
                opacity: addButton.down || addButton.visualFocus ? 0.12
                                                                 : addButton.hovered ? 0.08 : 0
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -4
                radius: parent.radius + 4
                color: "transparent"
                border.width: 2
                border.color: Theme.secondary
                visible: addButton.visualFocus
            }
        }
        onClicked: accountsState.addClicked()
        Accessible.onPressAction: clicked()
    }

    // In the add button's place while a picked image is searched for a code.
    DecodingProgress {
        objectName: "decoding"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: addButton.anchors.bottomMargin
        visible: accountsState.loaded && accountsState.accountCount > 0 && accountsState.decoding
        onCancelRequested: accountsState.cancelDecodingClicked()
    }

    // Escape stops the search as well.
    Shortcut {
        sequence: StandardKey.Cancel
        enabled: accountsState.decoding
        onActivated: accountsState.cancelDecodingClicked()
    }
    Shortcut {
        sequences: [StandardKey.Find]
        enabled: screen.keysActive && accountsState.accountCount > 0
        onActivated: screen.focusSearch()
    }
    Shortcut {
        sequences: [StandardKey.New]
        enabled: screen.keysActive
        onActivated: accountsState.addClicked()
    }
    Shortcut {
        sequence: "Ctrl+L"
        enabled: screen.visible
        onActivated: accountsState.lockClicked()
    }
    // A field that has the focus pastes into itself first.
    Shortcut {
        sequences: [StandardKey.Paste]
        enabled: screen.keysActive
        onActivated: accountsState.pasteClicked()
    }

    // An image file dropped on the window, as one picked.
    DropArea {
        id: drop
        objectName: "dropArea"
        anchors.fill: parent
        enabled: screen.keysActive && !accountsState.decoding
        keys: ["text/uri-list"]
        onDropped: event => {
            accountsState.filesDropped(event.urls)
            event.accept(Qt.CopyAction)
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: 8
            visible: drop.containsDrag
            radius: 16
            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
            border.width: 2
            border.color: Theme.primary

            Label {
                anchors.centerIn: parent
                text: "Upuść obraz z kodem QR"
                font: Theme.titleMedium
                color: Theme.primary
            }
        }
    }
}
