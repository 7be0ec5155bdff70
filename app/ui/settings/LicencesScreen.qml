import QtQuick
import Quenvo.Ui

// Not built yet: only its title.
ScreenPage {
    id: screen

    title: "Licencje oprogramowania open source"
    backVisible: false
}
