import QtQuick
import QtQuick.Controls
import Quenvo.Ui

// Not built yet: only its title.
AppDialog {
    id: dialog

    property bool confirm: false

    title: "Hasło do kopii zapasowej"
    buttons: [
        TextButton {
            text: "Anuluj"
            onClicked: dialog.close()
        }
    ]
}
