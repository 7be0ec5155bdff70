import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// Sending accounts to another device: the accounts are ticked, sealed under a new transfer
// code and shown as the code, cycling QR codes and a file to save.
ScreenPage {
    id: screen

    readonly property TransferSendScreenState screenState: sending

    title: "Wyślij konta"
    bodyMaxWidth: sending.showingResult ? 480 : Theme.contentMaxWidth
    centred: sending.showingResult
    onBackRequested: sending.back()

    TransferSendScreenState {
        id: sending
    }

    // The selection.
    ColumnLayout {
        Layout.fillWidth: true
        visible: !sending.showingResult
        spacing: screen.bodySpacing

        Label {
            objectName: "pickerText"
            Layout.fillWidth: true
            text: "Wybierz konta, które chcesz przenieść na drugie urządzenie."
            font: Theme.bodyLarge
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Column {
            id: accountRows
            objectName: "accountRows"
            Layout.fillWidth: true

            Repeater {
                model: sending.accounts
                delegate: TransferAccountRow {
                    objectName: "row_" + model.accountId
                    width: accountRows.width
                    title: model.title
                    subtitle: model.subtitle
                    checked: model.selected
                    enabled: !sending.busy
                    onToggled: sending.toggle(model.accountId)
                }
            }
        }
    }

    // The result, at least 24 px from the window's edges.
    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        visible: sending.showingResult
        spacing: screen.bodySpacing

        Label {
            objectName: "codeTitle"
            Layout.alignment: Qt.AlignHCenter
            text: "Kod transferu"
            font: Theme.titleLarge
            color: Theme.onSurface
            Accessible.role: Accessible.Heading
        }
        TextEdit {
            id: codeText
            objectName: "codeText"
            Layout.alignment: Qt.AlignHCenter
            text: sending.code
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            activeFocusOnTab: true
            font.family: Theme.headlineLarge.family
            font.pixelSize: 36
            font.weight: Font.Medium
            font.letterSpacing: 4
            color: Theme.primary
            selectionColor: Theme.primaryContainer
            selectedTextColor: Theme.onPrimaryContainer
            Accessible.role: Accessible.StaticText
            Accessible.name: "Kod transferu: " + sending.code.split("").join(" ")
            onActiveFocusChanged: {
                if (!activeFocus)
                    deselect()
            }

            // Where the keyboard is: a read-only text shows no cursor.
            Rectangle {
                anchors.fill: parent
                anchors.margins: -4
                radius: 4
                color: "transparent"
                border.width: 2
                border.color: Theme.secondary
                visible: codeText.activeFocus
            }
        }
        Label {
            objectName: "instructions"
            Layout.fillWidth: true
            text: sending.instructions
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        // The code on white with its own margin, whatever the theme.
        Rectangle {
            objectName: "qrCard"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            implicitWidth: qr.width + 24
            implicitHeight: qr.height + 24
            color: "white"

            QrCode {
                id: qr
                objectName: "qrCode"
                anchors.centerIn: parent
                width: 280
                height: 280
                quietZone: 10
                text: sending.currentFrame
                Accessible.role: Accessible.Graphic
                Accessible.name: "Kod QR"
            }
        }
        Label {
            objectName: "frameCounter"
            Layout.alignment: Qt.AlignHCenter
            visible: sending.frameCount > 1
            text: sending.frameCounter
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }
        OutlinedButton {
            objectName: "saveButton"
            Layout.alignment: Qt.AlignHCenter
            // As wide as its label, narrower where the window is.
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            Layout.topMargin: 8
            iconName: "save"
            text: "Zapisz jako plik (np. dla komputera bez kamery)"
            onClicked: sending.saveClicked()
        }
    }

    footer: Pane {
        visible: !sending.showingResult
        topPadding: 12
        // Above the notice while one shows.
        bottomPadding: 16 + (sending.host ? sending.host.noticeHeight : 0)
        background: Rectangle {
            color: Theme.surface
        }

        // At the end of the column's width, as the other screens' main buttons.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, Theme.contentMaxWidth - 32)
            implicitHeight: continueButton.implicitHeight

            FilledButton {
                id: continueButton
                objectName: "continueButton"
                anchors.right: parent.right
                text: sending.continueText
                enabled: sending.canContinue
                busy: sending.busy
                busyIndicatorName: "sealingIndicator"
                onClicked: sending.continueClicked()
            }
        }
    }
}
