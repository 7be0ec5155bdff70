import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quenvo.Ui

// A window like the shell's, for looking at one screen at a time: the host, a page stack and
// the notice bar.
ApplicationWindow {
    id: root

    readonly property WindowUiHost host: uiHost
    readonly property StackView stack: pages

    width: 420
    height: 820
    visible: true
    title: "Quenvo Auth"
    color: Theme.surface
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface

    // Replaces whatever is shown by the screen `url` with `properties`.
    function showScreen(url, properties) {
        pages.clear(StackView.Immediate)
        return pages.push(url, properties, StackView.Immediate)
    }

    // Puts the screen `url` on top of the one shown, as a pushed page.
    function pushScreen(url, properties) {
        return pages.push(url, properties, StackView.Immediate)
    }

    WindowUiHost {
        id: uiHost
        window: root
        onPageRequested: (request, component, properties) => {
            uiHost.attachPage(request, pages.push(component, properties))
        }
        onCloseRequested: (item) => {
            for (let inside = item; inside; inside = inside.parent) {
                if (inside === pages.currentItem) {
                    if (pages.depth > 1)
                        pages.pop()
                    return
                }
            }
        }
    }

    StackView {
        id: pages
        anchors.fill: parent
    }

    NoticeBar {
        host: uiHost
    }
}
