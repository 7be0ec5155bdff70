import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// A settings row with a switch at its end, a check box for screen readers. A click, Enter,
// Space and the screen reader's action flip `checked` and emit `toggled`; the owner binds
// `checked` again to what it stands for.
CheckDelegate {
    id: row

    property string iconName
    property string title
    property string subtitle

    function flip(): void {
        if (!enabled)
            return
        toggle()
        toggled()
    }

    Layout.fillWidth: true
    leftPadding: 0
    rightPadding: 0
    leftInset: -16
    rightInset: -16
    topPadding: 12
    bottomPadding: 12
    focusPolicy: Qt.StrongFocus
    text: title
    indicator: null
    background: RowBackground {
        control: row
    }
    contentItem: SettingsRowContent {
        name: row.objectName
        iconName: row.iconName
        title: row.title
        subtitle: row.subtitle
        switchShown: true
        switchOn: row.checked
        switchDown: row.down
    }

    Accessible.name: subtitle !== "" ? title + ", " + subtitle : title
    Accessible.description: enabled ? "" : "Niedostępne"
    Accessible.onPressAction: flip()
    Accessible.onToggleAction: flip()
    Keys.onReturnPressed: flip()
    Keys.onEnterPressed: flip()
}
