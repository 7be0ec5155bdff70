#pragma once

#include "core/json.h"
#include "import/imported_accounts.h"

#include <QByteArrayView>
#include <QString>

namespace quenvo {

// A 2FAS backup (.2fas): JSON {"services": […], "schemaVersion", …}, or, encrypted, with the
// services in "servicesEncrypted": Base64 of the AES-256-GCM ciphertext with its tag, of the
// salt and of the nonce, joined by ":", under a PBKDF2-HMAC-SHA256 key of the password
// (10,000 iterations).
ImportedAccounts readTwoFasExport(QByteArrayView file, const QString &password);

bool isTwoFasExport(const Json &file, bool *encrypted = nullptr);

} // namespace quenvo
