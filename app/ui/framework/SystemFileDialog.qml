import QtQuick
import QtQuick.Dialogs

// The system's open or save dialog (Qt's own where the platform has none), opened by the
// host; it answers with the accepted file's URL, or null when cancelled.
FileDialog {
    id: dialog
    objectName: "fileDialog"

    property bool saving: false
    property string suggestedName

    signal finished(var result)

    fileMode: saving ? FileDialog.SaveFile : FileDialog.OpenFile
    // Qt's own dialog would offer "Otwórz" for saving too.
    acceptLabel: saving ? "Zapisz" : ""
    Component.onCompleted: {
        if (suggestedName.length > 0)
            selectedFile = "file:" + encodeURIComponent(suggestedName)
        open()
    }
    onAccepted: finished(selectedFile)
    onRejected: finished(null)
}
