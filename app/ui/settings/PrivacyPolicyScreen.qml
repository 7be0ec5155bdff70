import QtQuick
import QtQuick.Layouts
import Quenvo.Ui

// The privacy policy as one text that can be selected across its sections, and copying the
// address of its online version.
ScreenPage {
    id: screen

    readonly property PrivacyPolicyScreenState screenState: policy

    title: "Polityka prywatności"
    bodyMaxWidth: Theme.contentMaxWidth
    centred: false
    onBackRequested: policy.back()

    actions: IconButton {
        objectName: "copyAddressButton"
        iconName: "link"
        iconColor: Theme.onSurfaceVariant
        tooltip: "Kopiuj adres strony"
        focusPolicy: Qt.TabFocus
        onClicked: policy.copyAddress()
    }

    PrivacyPolicyScreenState {
        id: policy
    }

    SelectableText {
        id: body
        objectName: "policyText"
        Layout.fillWidth: true
        textFormat: TextEdit.RichText
        text: policy.bodyHtml(Theme.onSurfaceVariant)
        Accessible.name: "Polityka prywatności aplikacji Quenvo Auth"
        // Selecting with the keyboard scrolls along.
        onCursorRectangleChanged: {
            if (activeFocus)
                screen.reveal(body, cursorRectangle)
        }
    }
}
