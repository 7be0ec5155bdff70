import QtQuick
import Quenvo.Ui

// Not built yet: only its title.
ScreenPage {
    title: "Odbierz konta"
    backVisible: false
}
