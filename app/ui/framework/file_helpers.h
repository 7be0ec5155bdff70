#pragma once

#include "core/errors.h"
#include "framework/ui_host.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenvo {

// A chosen file could not be read or written; the message is the sentence the user sees.
class FileError : public FormatError {
public:
    using FormatError::FormatError;
};

// Lets the user choose one file in the system's open dialog and returns all of its content;
// none when the dialog was cancelled. With `extensions` (without the dot) only such files are
// listed. Throws FileError "Nie udało się odczytać pliku." when the file cannot be read.
QCoro::Task<std::optional<QByteArray>> pickFileBytes(ScreenContext ctx,
                                                     QStringList extensions = {});

// Lets the user choose where to save `bytes` in the system's save dialog, suggesting
// `fileName`; false when the dialog was cancelled. An existing file is replaced as a whole
// and at once: a write that fails leaves it as it was. Throws FileError "Nie udało się
// zapisać pliku." when the file cannot be written.
QCoro::Task<bool> saveFileBytes(ScreenContext ctx, QString fileName, QByteArray bytes);

// Asks before accounts are shown or saved for another device: "Dalej" answers yes; "Anuluj",
// a click outside and Escape answer no.
QCoro::Task<bool> confirmDialog(ScreenContext ctx, QString title);

} // namespace quenvo
