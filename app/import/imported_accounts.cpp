/*
 * Gives WrongPasswordError its fixed Polish sentence through its FormatError base.
 */
#include "import/imported_accounts.h"

using namespace Qt::StringLiterals;

namespace quenvo {

WrongPasswordError::WrongPasswordError()
    : FormatError(u"Nieprawidłowe hasło."_s) {}

} // namespace quenvo
