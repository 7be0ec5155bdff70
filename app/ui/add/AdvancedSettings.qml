import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quenvo.Ui

// The advanced part of the manual entry form: type, algorithm, digits, and the period or the
// counter. Built only while the section is open.
ColumnLayout {
    id: advanced

    property ManualEntryScreenState entry

    spacing: 16

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: [
                { text: "Czasowy (TOTP)", hotp: false, name: "totpSegment" },
                { text: "Licznik (HOTP)", hotp: true, name: "hotpSegment" },
            ]
            delegate: Button {
                id: segment
                required property var modelData
                objectName: modelData.name
                Layout.fillWidth: true
                text: modelData.text
                font: Theme.labelLarge
                checkable: true
                // Pressing the selected segment again must not leave neither selected.
                autoExclusive: true
                checked: advanced.entry.hotp === modelData.hotp
                onClicked: advanced.entry.hotp = modelData.hotp
                Accessible.onPressAction: clicked()
                contentItem: Text {
                    text: segment.text
                    font: segment.font
                    color: segment.checked ? Theme.onSecondaryContainer : Theme.onSurface
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 40
                    radius: 20
                    color: segment.checked ? Theme.secondaryContainer : "transparent"
                    border.color: Theme.outline
                    border.width: 1
                }
            }
        }
    }

    Label { text: "Algorytm"; font: Theme.labelLarge; color: Theme.onSurfaceVariant }
    ComboBox {
        objectName: "algorithmBox"
        Layout.fillWidth: true
        model: ["SHA1", "SHA256", "SHA512"]
        currentIndex: advanced.entry.algorithmIndex
        onActivated: (index) => advanced.entry.chooseAlgorithm(index)
        Accessible.name: "Algorytm"
    }

    Label { text: "Liczba cyfr"; font: Theme.labelLarge; color: Theme.onSurfaceVariant }
    ComboBox {
        objectName: "digitsBox"
        Layout.fillWidth: true
        model: ["6", "7", "8"]
        currentIndex: advanced.entry.digitsIndex
        onActivated: (index) => advanced.entry.chooseDigits(index)
        Accessible.name: "Liczba cyfr"
    }

    Label {
        visible: !advanced.entry.hotp
        text: "Okres"
        font: Theme.labelLarge
        color: Theme.onSurfaceVariant
    }
    ComboBox {
        objectName: "periodBox"
        Layout.fillWidth: true
        visible: !advanced.entry.hotp
        model: ["30 s", "60 s"]
        currentIndex: advanced.entry.periodIndex
        onActivated: (index) => advanced.entry.choosePeriod(index)
        Accessible.name: "Okres"
    }
    Loader {
        Layout.fillWidth: true
        active: advanced.entry.counterShown
        visible: active
        sourceComponent: FormField {
            objectName: "counterField"
            label: "Licznik"
            error: advanced.entry.counterError
            field.inputMethodHints: Qt.ImhDigitsOnly
            Component.onCompleted: text = advanced.entry.counter
            field.onTextChanged: advanced.entry.counter = text
        }
    }
}
