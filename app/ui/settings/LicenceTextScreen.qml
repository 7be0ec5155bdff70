import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenvo.Ui

// The full licence texts of one part the application ships; the title names the part. The
// texts scroll in their own list, which makes only the paragraphs in view.
ScreenPage {
    id: screen

    // The licence's name, and its file among the shipped texts.
    property string licence
    property string file
    readonly property LicenceTextScreenState screenState: licenceText

    bodyMaxWidth: Theme.contentMaxWidth
    centred: false
    onBackRequested: licenceText.back()

    LicenceTextScreenState {
        id: licenceText
        file: screen.file
    }

    FontMetrics {
        id: metrics
        font: licenceText.textFont
    }

    Label {
        id: licenceName
        objectName: "licenceName"
        Layout.fillWidth: true
        text: screen.licence
        font: Theme.titleSmall
        color: Theme.onSurface
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
    Item {
        Layout.fillWidth: true
        // All of the page below the name, with the page's margins: the page itself need not
        // scroll.
        Layout.preferredHeight: screen.flickable.height - licenceName.height - screen.bodySpacing - 48

        ListView {
            id: paragraphs
            objectName: "licenceText"
            anchors.fill: parent
            clip: true
            spacing: 12
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            // No current paragraph: the view would give it the keyboard.
            currentIndex: -1
            keyNavigationEnabled: false
            model: licenceText.paragraphs
            ScrollBar.vertical: AppScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: "Tekst licencji " + screen.title

            delegate: SelectableText {
                required property string modelData
                width: ListView.view.width - 12
                text: modelData
                font: licenceText.textFont
                color: Theme.onSurfaceVariant
                // Tabs line up as in a terminal, every eight characters.
                tabStopDistance: 8 * metrics.averageCharacterWidth
                // The list takes the keyboard; a paragraph is selected with the mouse.
                activeFocusOnTab: false
            }

            // The arrows scroll by a few lines, Page Up and Page Down by a screenful.
            Keys.onPressed: (event) => {
                const step = 3 * metrics.height
                const steps = new Map([[Qt.Key_Down, step], [Qt.Key_Up, -step],
                                       [Qt.Key_PageDown, height - step],
                                       [Qt.Key_Space, height - step],
                                       [Qt.Key_PageUp, step - height]])
                if (event.key === Qt.Key_Home) {
                    positionViewAtBeginning()
                } else if (event.key === Qt.Key_End) {
    
                    positionViewAtEnd()
                } else if (steps.has(event.key)) {
                    const y = contentY + steps.get(event.key)
                    contentY = Math.max(originY, Math.min(y, originY + contentHeight - height))
                } else {
                    return
                }
                event.accepted = true
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 4
            color: "transparent"
            border.width: 2
            border.color: Theme.primary
            visible: paragraphs.activeFocus
        }
    }
}
