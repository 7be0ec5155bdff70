import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// A row of the settings list that does something: a click, Enter, Space and the screen
// reader's action emit `clicked`.
ItemDelegate {
    id: row

    property string iconName
    property string title
    property string subtitle
    property bool chevron: false
    property bool busy: false
    property bool danger: false

    Layout.fillWidth: true
    // The texts line up with the section titles; the hover and press tint reaches past them.
    leftPadding: 0
    rightPadding: 0
    leftInset: -16
    rightInset: -16
    topPadding: 12
    bottomPadding: 12
    focusPolicy: Qt.StrongFocus
    text: title
    background: RowBackground {
        control: row
    }
    contentItem: SettingsRowContent {
        name: row.objectName
        iconName: row.iconName
        title: row.title
        subtitle: row.subtitle
        chevron: row.chevron
        busy: row.busy
        danger: row.danger
    }

    // Qt 6.4 tells screen readers nothing of a disabled control: the description does.
    Accessible.name: subtitle !== "" ? title + ", " + subtitle : title
    Accessible.description: enabled ? "" : "Niedostępne"
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
