#pragma once

#include "core/json.h"
#include "import/imported_accounts.h"

#include <QByteArrayView>
#include <QString>

namespace quenvo {

// An andOTP backup: a JSON array of entries, or, encrypted (.json.aes), the iteration count
// (4 bytes, big-endian), a 12-byte salt, a 12-byte nonce and the AES-256-GCM ciphertext of that
// array with its tag, under a 32-byte PBKDF2-HMAC-SHA1 key of the password.
ImportedAccounts readAndOtpExport(QByteArrayView file, const QString &password, bool encrypted);

bool isAndOtpExport(const Json &file);

// The smallest encrypted backup: its header and the tag of no content.
inline constexpr qsizetype minEncryptedAndOtpSize = 4 + 12 + 12 + 16;

} // namespace quenvo
