import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs.quickimpl as QtDialogs
import QtQuick.Layouts
import QtQuick.Templates as T
import Quenvo.Ui

// Makes Qt's own file dialog, the popup Qt builds from its own QML inside the window where the
// platform has no dialog, look like the application's dialogs. Qt builds it in the style's
// variant (Material, in the application) or unstyled, coloured by the palette; only what both
// expose is reached here: surfaces, size, scrim, title, fonts, the filter's text, the rows of
// its list, the place of its buttons and the names screen readers read.
QtObject {
    id: style

    property T.Dialog target: null
    property string filterLabel

    // What the dialog is centred in: the window's content.
    readonly property Item window: target ? target.parent : null
    readonly property Item header: target ? target.header : null
    readonly property Item footer: target ? target.footer : null
    readonly property ListView files: target ? target.contentItem as ListView : null
    readonly property T.Label title:
        find(header, item => item instanceof T.Label && item.text === target.title)
    readonly property T.Control breadcrumbs:
        find(header, item => item instanceof QtDialogs.FolderBreadcrumbBar)
    readonly property GridLayout footerGrid: find(footer, item => item instanceof GridLayout)
    readonly property T.Label fileNameLabel: find(footerGrid, item => item instanceof T.Label)
    readonly property T.Label filterTitle:
        find(footerGrid, item => item instanceof T.Label && item !== fileNameLabel)
    readonly property T.ComboBox filter: find(footerGrid, item => item instanceof T.ComboBox)
    readonly property T.TextField fileName: find(footerGrid, item => item instanceof T.TextField)
    readonly property T.DialogButtonBox buttons:
        find(footerGrid, item => item instanceof T.DialogButtonBox)

    // The first item under `root`, itself included, that `matches`; a few levels deep.
    function find(root, matches) {
        let level = root ? [root] : []
        for (let depth = 0; depth < 4 && level.length > 0; ++depth) {
            const next = []
            for (const item of level) {
                if (matches(item))
                    return item
                for (let i = 0; i < item.children.length; ++i)
                    next.push(item.children[i])
            }
            level = next
        }
        return null
    }

    readonly property Rectangle surface: Rectangle {
        radius: 28
        color: Theme.surfaceContainerHigh
    }
    readonly property Rectangle breadcrumbsBackground: Rectangle {
        radius: 8
        color: "transparent"
        border.color: Theme.outlineVariant
    }
    // The filter's text elided where the dialog is narrow.
    readonly property Label filterText: Label {
        text: style.filter ? style.filter.displayText : ""
        font: Theme.bodyLarge
        color: Theme.onSurface
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        leftPadding: 12
    }
    readonly property Component scrim: Component {
        Rectangle {
            color: Theme.modalScrim
        }
    }
    // Name and details on two lines, so that size and date never overlap however narrow.
    readonly property Component row: Component {
        QtDialogs.FileDialogDelegate {
            id: row

            required property int index
            required property string fileName
            required property url fileUrl
            required property real fileSize
            required property date fileModified
            required property bool fileIsDir

            objectName: "fileRow_" + fileName
            width: ListView.view.width
            implicitHeight: Math.max(implicitBackgroundHeight,
                                     implicitContentHeight + topPadding + bottomPadding)
            dialog: style.target
            file: fileUrl
            text: fileName
            // Qt's list starts with its first row current but nothing chosen.
            highlighted: String(style.target.selectedFile) === String(fileUrl)
            leftPadding: 24
            rightPadding: 24
            topPadding: 6
            bottomPadding: 6
            Accessible.name: fileIsDir ? "Folder " + fileName : fileName
            KeyNavigation.backtab: style.breadcrumbs
            KeyNavigation.tab: style.filter

            contentItem: RowLayout {
                spacing: 16
                Icon {
                    name: row.fileIsDir ? "folder" : "description"
                    color: row.highlighted ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                }
                ColumnLayout {
                    spacing: 0
                    Layout.fillWidth: true
                    Label {
                        text: row.fileName
                        font: Theme.bodyLarge
                        color: row.highlighted ? Theme.onSecondaryContainer : Theme.onSurface
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                    Label {
                        readonly property string modified:
                            row.fileModified.toLocaleString(Qt.locale(), Locale.ShortFormat)
                        text: row.fileIsDir ? modified
                              : Qt.locale().formattedDataSize(row.fileSize) + " · " + modified
                        font: Theme.bodySmall
                        color: row.highlighted ? Theme.onSecondaryContainer
                                               : Theme.onSurfaceVariant
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
            }
            background: Rectangle {
                implicitHeight: 56
                color: row.highlighted ? Theme.secondaryContainer
                       : row.hovered ? Theme.surfaceContainerHighest : "transparent"
                border.width: row.visualFocus ? 2 : 0
                border.color: Theme.primary
            }
        }
    }

    // The end of a long path stays in sight: the folder the list shows.
    property Connections breadcrumbsEnd: Connections {
        target: style.breadcrumbs ? style.breadcrumbs.contentItem : null
        function onWidthChanged() {
            style.showPathEnd()
        }
        function onContentWidthChanged() {
            style.showPathEnd()
        }
    }
    function showPathEnd() {
        const path = style.breadcrumbs ? style.breadcrumbs.contentItem as ListView : null
        if (path && path.count > 0)
            path.positionViewAtIndex(path.count - 1, ListView.End)
    }

    // Qt's dialog would take its own values back when these go, but by then it is closed.
    component Set: Binding {
        restoreMode: Binding.RestoreNone
    }
    property list<Binding> bindings: [
        Set { target: style.target; property: "background"; value: style.surface },
        // What is left of Qt's dialog is drawn with the palette.
        Set {
            target: style.target; property: "palette.window"; value: Theme.surfaceContainerHigh
        },
        Set {
            target: style.target; property: "palette.light"; value: Theme.surfaceContainerHigh
        },
        Set { target: style.target; property: "palette.button"; value: Theme.outline },
        Set { target: style.target; property: "font"; value: Theme.bodyLarge },
        Set { target: style.target; property: "spacing"; value: 12 },
        Set { target: style.target; property: "leftPadding"; value: 0 },
        Set { target: style.target; property: "rightPadding"; value: 0 },
        // Modal, like every dialog of the application: the window behind is dimmed and
        // cannot be used.
        Set { target: style.target; property: "modal"; value: true },
        Set { target: style.target; property: "Overlay.modal"; value: style.scrim },
        Set {
            target: style.target; property: "width"
            value: style.window ? Math.min(style.window.width - 48, 640) : 560
        },
        Set {
            target: style.target; property: "height"
            value: style.window ? Math.min(style.window.height - 48, 640) : 560
        },
        Set { target: style.header as T.Control; property: "background"; value: null },
        Set { target: style.header as T.Control; property: "padding"; value: 24 },
        Set { target: style.title; property: "font"; value: Theme.headlineSmall },
        Set { target: style.title; property: "color"; value: Theme.onSurface },
        Set { target: style.title; property: "horizontalAlignment"; value: Text.AlignLeft },
        Set { target: style.title; property: "wrapMode"; value: Text.Wrap },
        Set { target: style.breadcrumbs; property: "upButtonSpacing"; value: 8 },
        Set {
            target: style.breadcrumbs; property: "background"; value: style.breadcrumbsBackground
        },
        Set {
            target: style.breadcrumbs ? style.breadcrumbs.upButton : null
            property: "Accessible.name"; value: "Folder nadrzędny"
        },
        Set { target: style.files; property: "delegate"; value: style.row },
        Set { target: style.files; property: "Accessible.name"; value: "Pliki" },
        Set { target: style.footer as Rectangle; property: "color"; value: "transparent" },
        // The labels and fields in line with the title and the list.
        Set { target: style.fileNameLabel; property: "Layout.leftMargin"; value: 24 },
        Set { target: style.filterTitle; property: "Layout.leftMargin"; value: 24 },
        Set { target: style.fileName; property: "Layout.rightMargin"; value: 4 },
        Set { target: style.filter; property: "Layout.rightMargin"; value: 4 },
        Set { target: style.filter; property: "model"; value: [style.filterLabel] },
        Set { target: style.filter; property: "contentItem"; value: style.filterText },
        Set { target: style.filter; property: "flat"; value: true },
        Set { target: style.fileName; property: "Accessible.name"; value: "Nazwa pliku" },
        // The buttons in a row of their own at the bottom right, as in the application's
        // dialogs, so that the filter keeps its width in a narrow window.
        Set { target: style.buttons; property: "Layout.row"; value: 2 },
        Set { target: style.buttons; property: "Layout.column"; value: 0 },
        Set { target: style.buttons; property: "Layout.columnSpan"; value: 3 },
        Set { target: style.buttons; property: "Layout.alignment"; value: Qt.AlignRight },
        Set { target: style.buttons; property: "Layout.bottomMargin"; value: 8 },
        Set { target: style.buttons; property: "Layout.rightMargin"; value: 16 },
        Set { target: style.buttons; property: "font"; value: Theme.labelLarge },
        Set { target: style.buttons; property: "background"; value: null }
    ]
}
