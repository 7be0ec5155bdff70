import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quenvo.App
import Quenvo.Ui

// The application's window: what the lock state calls for, the notice bar and the cover.
ApplicationWindow {
    id: root

    // Made by the entry point unless a test hands in one over its own services.
    property QuenvoAuthApp app
    // The command line without the program name.
    property var arguments: []
    readonly property WindowUiHost host: uiHost
    // The navigation stack now shown: the main stack or the set-up or lock screen's own.
    readonly property var stack: content.item && content.item.depth !== undefined ? content.item
                                                                                   : null

    title: "Quenvo Auth"
    width: 1280
    height: 720
    color: Theme.surface
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface

    AppEntry {
        id: entry
    }

    Component.onCompleted: {
        if (!app)
            app = entry.create()
        app.host = uiHost
        app.window = root
        app.start()
    }

    WindowUiHost {
        id: uiHost
        window: root
        onPageRequested: (request, component, properties) => {
            const pages = root.stack
            uiHost.attachPage(request, pages ? pages.push(component, properties) : null)
        }
        onCloseRequested: (item) => {
            const pages = root.stack
            for (let inside = item; inside && pages; inside = inside.parent) {
                if (inside === pages.currentItem) {
                    if (pages.depth > 1)
                        pages.pop()
                    return
                }
            }
        }
    }

    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: {
            switch (root.app ? root.app.route : QuenvoAuthApp.Route.splash) {
            case QuenvoAuthApp.Route.setup: return setupStack
            case QuenvoAuthApp.Route.lock: return lockStack
            case QuenvoAuthApp.Route.main: return mainStack
            case QuenvoAuthApp.Route.startFailed: return startFailed
            default: return splash
            }
        }
    }

    Component {
        id: splash
        Splash {}
    }

    Component {
        id: setupStack
        StackView {
            objectName: "setupStack"
            initialItem: PinSetupScreen {}
        }
    }

    Component {
        id: lockStack
        StackView {
            objectName: "lockStack"
            initialItem: LockScreen {
                forgotPinAction: root.app.forgotPinAction
            }
        }
    }

    Component {
        id: mainStack
        StackView {
            objectName: "mainStack"
            initialItem: AccountsScreen {
                loadError: root.app.loadError
                retryLoad: root.app.retryLoad
            }
        }
    }

    Component {
        id: startFailed
        StartFailedScreen {
            app: root.app
        }
    }

    NoticeBar {
        host: uiHost
    }

    // Above the dialogs too, which live in the overlay.
    Splash {
        objectName: "cover"
        parent: root.Overlay.overlay
        anchors.fill: parent
        z: 1000000
        visible: root.app !== null && root.app.obscured
    }
}
