#pragma once

#include "core/errors.h"
#include "import/export_files.h"

#include <QString>

namespace quenvo::test {

// The sentence reading the file answers with, marked "[hasło] " for a password refused; empty
// when the file is read.
inline QString refusal(const QByteArray &file, const QString &fileName, const QString &password) {
    try {
        readExportFile(file, fileName, password);
    } catch (const WrongPasswordError &e) {
        return QStringLiteral("[hasło] ") + e.message();
    } catch (const FormatError &e) {
        return e.message();
    }
    return {};
}

} // namespace quenvo::test
