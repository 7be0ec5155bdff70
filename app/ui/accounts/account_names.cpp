/*
 * Cleans and length-checks the issuer and account name a user types. Both checks measure what
 * entered() keeps, so surrounding blanks and invisible controls do not count towards the limit.
 */
#include "accounts/account_names.h"

#include "core/otp_account.h"
#include "core/text.h"

using namespace Qt::StringLiterals;

namespace quenvo {

QString AccountNames::entered(const QString &text) {
    return text::withoutInvisibleControls(text).trimmed();
}

QString AccountNames::issuerError(const QString &text) {
    if (entered(text).size() <= OtpAccount::maxNameLength) return {};
    return u"Nazwa serwisu może mieć najwyżej 256 znaków"_s;
}

QString AccountNames::nameError(const QString &text) {
    if (entered(text).size() <= OtpAccount::maxNameLength) return {};
    return u"Nazwa konta może mieć najwyżej 256 znaków"_s;
}

} // namespace quenvo
