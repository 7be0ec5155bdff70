import QtQuick
import Quenvo.Ui

// Not built yet: only its title.
ScreenPage {
    id: screen

    title: "Polityka prywatności"
    backVisible: false
}
