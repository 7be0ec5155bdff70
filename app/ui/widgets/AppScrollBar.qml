import QtQuick
import QtQuick.Controls

// A vertical scroll bar named for screen readers. In a ScrollView, `view` places it at the
// view's end edge as the view's own would be.
ScrollBar {
    property Item view: null

    parent: view ? view : parent
    x: view ? (view.mirrored ? 0 : view.width - width) : x
    y: view ? view.topPadding : y
    height: view ? view.availableHeight : height
    Accessible.name: "Przewijanie"
}
