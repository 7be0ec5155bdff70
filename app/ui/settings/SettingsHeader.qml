import QtQuick
import QtQuick.Layouts
import Quenvo.Ui

// A section title of the settings list. A Text rather than a Label: a control would tell
// screen readers it is plain text, not a heading.
Text {
    Layout.fillWidth: true
    Layout.topMargin: 24
    Layout.bottomMargin: 8
    font: Theme.labelLarge
    color: Theme.primary
    wrapMode: Text.Wrap
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
