#pragma once

#include "import/imported_accounts.h"

#include <QByteArrayView>

namespace quenvo {

// Text in UTF-8, one otpauth:// link a line; blank lines and white space around a link do not
// count. Every line the link parser refuses is a skipped entry "Wiersz N" with the parser's
// message, and so is a migration link, which is imported as a migration code instead. Throws
// FormatError for text that is not UTF-8.
ImportedAccounts readOtpauthList(QByteArrayView file);

// True when some line of `file` starts with an otpauth: or otpauth-migration: link.
bool looksLikeOtpauthList(QByteArrayView file);

} // namespace quenvo
