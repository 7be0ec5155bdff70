import QtQuick
import Quenvo.Ui

// The application's logo at size × size, in a rounded square.
RoundedImage {
    property real size: 48

    width: size
    height: size
    source: ":/qt/qml/Quenvo/Ui/assets/images/logo.png"
    radius: 0.22 * size
    Accessible.role: Accessible.Graphic
    Accessible.name: "Logo Quenvo Auth"
}
