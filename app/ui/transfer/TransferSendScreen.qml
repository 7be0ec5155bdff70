import QtQuick
import Quenvo.Ui

// Not built yet: only its title.
ScreenPage {
    title: "Wyślij konta"
    backVisible: false
}
