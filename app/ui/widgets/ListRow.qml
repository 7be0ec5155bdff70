import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// A row of a list in a screen's column: an icon if named, a title with a subtitle below it
// and, for a row that `opens` something, a chevron. Such a row is a button (click, Enter,
// Space). A row that opens nothing takes no clicks; its subtitle can be selected and copied.
ItemDelegate {
    id: row

    property string iconName
    property string title
    property string subtitle
    property bool opens: true

    Layout.fillWidth: true
    // The texts line up with the column; the hover and press tint reaches past them.
    leftPadding: 0
    rightPadding: 0
    topPadding: 12
    bottomPadding: 12
    leftInset: -16
    rightInset: -16
    hoverEnabled: opens
    focusPolicy: opens ? Qt.StrongFocus : Qt.NoFocus
    background.visible: opens
    Accessible.role: opens ? Accessible.Button : Accessible.Grouping
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.onPressAction: {
        if (opens)
            clicked()
    }
    Keys.onReturnPressed: {
        if (opens)
            clicked()
    }
    Keys.onEnterPressed: {
        if (opens)
            clicked()
    }

    contentItem: RowLayout {
        spacing: 16
        Icon {
            Layout.alignment: row.opens ? Qt.AlignVCenter : Qt.AlignTop
            visible: row.iconName !== ""
            name: row.iconName
            color: Theme.onSurfaceVariant
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.title
                font: Theme.bodyLarge
                color: Theme.onSurface
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
            SelectableText {
                objectName: row.objectName + "Subtitle"
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                font: Theme.bodyMedium
                color: Theme.onSurfaceVariant
                // In a row that opens something, the row takes the clicks and the keyboard.
                enabled: !row.opens
                activeFocusOnTab: !row.opens
                Accessible.ignored: row.opens
            }
        }
        Icon {
            visible: row.opens
            name: "chevron_right"
            color: Theme.onSurfaceVariant
        }
    }
}
