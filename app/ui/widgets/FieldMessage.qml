import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The message of a field's last check, under the field; takes no room while there is none.
Label {
    Layout.fillWidth: true
    visible: text.length > 0
    font: Theme.bodySmall
    color: Theme.error
    wrapMode: Text.Wrap
}
