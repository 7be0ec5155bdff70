import QtQuick
import QtQuick.Layouts
import Quenvo.Ui

// The advanced part of the manual entry form: type, algorithm, digits, and the period or the
// counter. Built only while the section is open.
ColumnLayout {
    id: advanced

    property ManualEntryScreenState entry

    spacing: 16

    SegmentedButton {
        objectName: "typeSegments"
        Layout.fillWidth: true
        segments: [
            { text: "Czasowy (TOTP)", name: "totpSegment" },
            { text: "Licznik (HOTP)", name: "hotpSegment" },
        ]
        currentIndex: advanced.entry.hotp ? 1 : 0
        onActivated: (index) => advanced.entry.hotp = index === 1
    }

    DropDown {
        objectName: "algorithmBox"
        Layout.fillWidth: true
        label: "Algorytm"
        model: ["SHA1", "SHA256", "SHA512"]
        currentIndex: advanced.entry.algorithmIndex
        onActivated: (index) => advanced.entry.chooseAlgorithm(index)
    }

    DropDown {
        objectName: "digitsBox"
        Layout.fillWidth: true
        label: "Liczba cyfr"
        model: ["6", "7", "8"]
        currentIndex: advanced.entry.digitsIndex
        onActivated: (index) => advanced.entry.chooseDigits(index)
    }

    DropDown {
        objectName: "periodBox"
        Layout.fillWidth: true
        visible: !advanced.entry.hotp
        label: "Okres"
        model: ["30\u00a0s", "60\u00a0s"]
        currentIndex: advanced.entry.periodIndex
        onActivated: (index) => advanced.entry.choosePeriod(index)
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
