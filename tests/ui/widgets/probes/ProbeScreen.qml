import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// A screen with the top bar and both kinds of button in its column.
ScreenPage {
    id: screen
    objectName: "probeScreen"

    property int backs: 0
    property int clicks: 0

    title: "Próbny ekran"
    onBackRequested: backs++

    Label {
        objectName: "probeText"
        Layout.fillWidth: true
        text: "Treść"
    }
    FilledButton {
        objectName: "filledButton"
        text: "Spróbuj ponownie"
        onClicked: screen.clicks++
    }
    TextButton {
        objectName: "textButton"
        text: "Usuń wszystkie dane"
        onClicked: screen.clicks++
    }
}
