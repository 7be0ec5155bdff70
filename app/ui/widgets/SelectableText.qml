import QtQuick
import Quenvo.Ui

// Text to read, select and copy, not to edit: selected with the mouse, or with Tab, then
// Shift and the arrow keys or Ctrl+A, and copied with Ctrl+C. Its accessible name is its text
// unless given another.
TextEdit {
    id: selectable

    // Whether the pointer gave it the focus, which needs no ring to show where it went.
    property bool _focusedByPointer: false

    readOnly: true
    selectByMouse: true
    selectByKeyboard: true
    activeFocusOnTab: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    font: Theme.bodyMedium
    color: Theme.onSurface
    selectionColor: Theme.primaryContainer
    selectedTextColor: Theme.onPrimaryContainer
    Accessible.role: Accessible.StaticText
    Accessible.name: textFormat === TextEdit.PlainText ? selectable.text : ""

    onActiveFocusChanged: {
        if (activeFocus)
            _focusedByPointer = pointer.active
        else
            deselect()
    }

    PointHandler {
        id: pointer
    }

    // Where the keyboard is: a read-only text shows no cursor.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -4
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: Theme.primary
        visible: selectable.activeFocus && !selectable._focusedByPointer
    }
}
