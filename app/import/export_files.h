#pragma once

#include "import/imported_accounts.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quenvo {

// The export files of other authenticators that can be read.
enum class ExportFileKind {
    // Text, one otpauth:// link a line.
    otpauthList,
    aegis,
    twoFas,
    andOtp,
};

struct ExportFile {
    ExportFileKind kind;
    // Reading it needs the password it was exported with.
    bool encrypted = false;
};

// The largest export file read, in bytes.
inline constexpr qsizetype maxExportFileSize = qsizetype(4) * 1024 * 1024;

// What `file` is, judged from its content, and from `fileName` only where the content is
// encrypted bytes with no shape of their own; none when no reader knows it.
std::optional<ExportFile> recogniseExportFile(const QByteArray &file, const QString &fileName);

// The accounts of an export `recogniseExportFile` knows, with the entries left out. Throws
// FormatError with a Polish sentence for damaged or oversized input, WrongPasswordError for a
// wrong or missing password of an encrypted one. Deriving the key takes long: call it off the
// UI thread.
ImportedAccounts readExportFile(const QByteArray &file, const QString &fileName,
                                const QString &password = {});

} // namespace quenvo
