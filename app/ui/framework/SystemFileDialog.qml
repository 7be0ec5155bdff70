import QtQuick
import QtQuick.Dialogs

// The system's open or save dialog (Qt's own where the platform has none), opened by the
// host with its title, start folder and filters; it answers with the accepted file's URL (the
// list of them when `multiple`), or null when cancelled.
FileDialog {
    id: dialog
    objectName: "fileDialog"

    property bool saving: false
    // Several files may be chosen at once.
    property bool multiple: false
    // A save dialog's suggestion: the file in the folder it opens in.
    property url suggestedFile
    // The filter as Qt's own dialog shows it.
    property string filterLabel
    // Qt's own dialog when it is the one shown; the host hands it in.
    property QtObject fallback: null

    signal finished(var result)

    fileMode: saving ? FileDialog.SaveFile : multiple ? FileDialog.OpenFiles : FileDialog.OpenFile
    // Qt's own dialog would offer "Otwórz" for saving too.
    acceptLabel: saving ? "Zapisz" : ""
    Component.onCompleted: {
        // Only now that it is a save dialog: an open dialog refuses a file that does not exist.
        if (saving && suggestedFile.toString().length > 0)
            selectedFile = suggestedFile
        open()
    }
    onAccepted: finished(multiple ? selectedFiles : selectedFile)
    onRejected: finished(null)

    FileDialogStyle {
        target: dialog.fallback
        filterLabel: dialog.filterLabel
    }
}
