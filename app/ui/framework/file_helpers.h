#pragma once

#include "core/errors.h"
#include "framework/ui_host.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenvo {

// A chosen file could not be read or written; the message is the sentence the user sees.
class FileError : public FormatError {
public:
    using FormatError::FormatError;
};

namespace files {

// The largest file read whole. A backup of 10,000 accounts is about 3 MB; a photo of a
// screen is rarely over 50 MB. Anything larger was picked by mistake and would only exhaust
// memory.
inline constexpr qint64 maxPackageBytes = qint64(64) * 1024 * 1024;
inline constexpr qint64 maxImageBytes = qint64(256) * 1024 * 1024;
// All the files chosen at once, together: the screenshots of a whole set of QR codes are a
// few megabytes.
inline constexpr qint64 maxPickedBytes = qint64(256) * 1024 * 1024;

} // namespace files

// All of the file at `path`, read on a worker. Throws FileError "Plik jest za duży." for a
// file of more than `maxBytes` (refused by its size, before anything is read) and "Nie udało
// się odczytać pliku." when it cannot be read.
QCoro::Task<QByteArray> readFileBytes(QString path, qint64 maxBytes);

// Lets the user choose one file in the system's open dialog and returns all of its content;
// none when the dialog was cancelled. With `extensions` (without the dot) only such files are
// listed; `kind` names what is chosen in the dialog's title. Throws readFileBytes' FileErrors.
QCoro::Task<std::optional<QByteArray>> pickFileBytes(ScreenContext ctx, QStringList extensions = {},
                                                     UiHost::FileKind kind = UiHost::FileKind::file,
                                                     qint64 maxBytes = files::maxPackageBytes);

// One of the files chosen at once.
struct PickedFile {
    QString path;
    QByteArray bytes;
};

// Lets the user choose several files at once in the system's open dialog and returns each
// one's content, in the dialog's order; empty when the dialog was cancelled. Each file is
// refused beyond `maxBytes` as pickFileBytes refuses it, and all of them together beyond
// `maxTotalBytes` with FileError "Wybrane pliki są razem za duże."; a file that cannot be read
// fails the whole choice with readFileBytes' FileError.
QCoro::Task<QList<PickedFile>> pickFilesBytes(ScreenContext ctx, QStringList extensions = {},
                                              UiHost::FileKind kind = UiHost::FileKind::file,
                                              qint64 maxBytes = files::maxPackageBytes,
                                              qint64 maxTotalBytes = files::maxPickedBytes);

// Lets the user choose where to save `bytes` in the system's save dialog, suggesting
// `fileName`; false when the dialog was cancelled. An existing file is replaced as a whole
// and at once: a write that fails leaves it as it was. Throws FileError "Nie udało się
// zapisać pliku." when the file cannot be written.
QCoro::Task<bool> saveFileBytes(ScreenContext ctx, QString fileName, QByteArray bytes);

// As saveFileBytes, answering the path written (none when cancelled), for a caller that
// checks the file afterwards.
QCoro::Task<std::optional<QString>> saveFileBytesAs(ScreenContext ctx, QString fileName,
                                                    QByteArray bytes);

// Asks before accounts are shown or saved for another device: "Dalej" answers yes; "Anuluj",
// a click outside and Escape answer no.
QCoro::Task<bool> confirmDialog(ScreenContext ctx, QString title);

} // namespace quenvo
