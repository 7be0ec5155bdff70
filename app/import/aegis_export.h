#pragma once

#include "core/json.h"
#include "import/imported_accounts.h"

#include <QByteArrayView>
#include <QString>

namespace quenvo {

// An Aegis vault export: JSON {"version": 1, "header": {"slots", "params"}, "db"}, where "db"
// is the content itself, or, encrypted, its AES-256-GCM ciphertext in Base64 under a master key
// that each password slot holds wrapped under a scrypt key of the password.
ImportedAccounts readAegisExport(QByteArrayView file, const QString &password);

// True for a parsed file of that shape; `encrypted` tells whether its content is.
bool isAegisExport(const Json &file, bool *encrypted = nullptr);

} // namespace quenvo
