import QtQuick
import Quenvo.Ui

// The Material 3 text button: the filled button's shape and states without its container,
// the label in the primary colour (or, for a destructive action, the error colour).
FilledButton {
    containerColor: "transparent"
    contentColor: Theme.primary
}
