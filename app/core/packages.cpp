/*
 * Seals lists of accounts into password-protected packages and opens them again. Both sealing
 * functions build the JSON bytes with content() and pass them to sealWithPassword; both opening
 * functions go the other way, from openWithPassword through readContent to PackageContent. Backups
 * and transfers differ in the format string given to the box, and a transfer also carries an
 * expiry time that openTransfer checks. The plaintext bytes sit under guards that wipe them when
 * their scope ends.
 */
#include "packages.h"

#include "crypto.h"
#include "package_content.h"
#include "sealed_box.h"
#include "wipe_on_exit.h"

#include <openssl/crypto.h>

#include <iterator>
#include <string>
#include <utility>

using namespace Qt::StringLiterals;

namespace quenvo {

TransferExpired::TransferExpired()
    : Error(u"Paczka transferowa wygasła. Wygeneruj nową."_s) {}

namespace {

constexpr char16_t transferCodeAlphabet[] = u"ABCDEFGHJKMNPQRSTUVWXYZ23456789";
// The literal has 32 elements with its terminating NUL, which must not be drawn as a character.
constexpr qsizetype transferCodeAlphabetSize = std::size(transferCodeAlphabet) - 1;
static_assert(transferCodeAlphabetSize == 31);

Json *member(Json &object, const char *key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json *member(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void wipe(std::string &text) noexcept {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
}

// The Base32 secrets are the only secret strings of a package. Nothing here can throw: every
// access is checked for its type first.
// NOLINTNEXTLINE(bugprone-exception-escape)
void wipeSecrets(Json &package) noexcept {
    Json *accounts = member(package, "accounts");
    if (accounts == nullptr || !accounts->is_array()) return;
    for (Json &account : *accounts) {
        if (!account.is_object()) continue;
        Json *secret = member(account, "secret");
        // get_ref reaches the tree's own string; wiping a copy would leave the original untouched.
        if (secret != nullptr && secret->is_string()) wipe(secret->get_ref<std::string &>());
    }
}

// Holds a reference, so it has to be declared after the tree and thus be destroyed before it. The
// destructor also runs when building the package throws.
class WipeSecretsOnExit {
public:
    explicit WipeSecretsOnExit(Json &package)
        : _package(package) {}
    ~WipeSecretsOnExit() { wipeSecrets(_package); } // NOLINT(bugprone-exception-escape)

    WipeSecretsOnExit(const WipeSecretsOnExit &) = delete;
    WipeSecretsOnExit &operator=(const WipeSecretsOnExit &) = delete;

private:
    Json &_package;
};

QByteArray content(const DateTime &created, const std::optional<DateTime> &expires,
                   const QList<OtpAccount> &accounts) {
    Json package = Json::object();
    const WipeSecretsOnExit wipeTree(package);
    package["created"] = json::toUtf8(created.toIso8601());
    if (expires) package["expires"] = json::toUtf8(expires->toIso8601());
    Json list = Json::array();
    for (const OtpAccount &account : accounts)
        list.push_back(account.toJson());
    package["accounts"] = std::move(list);
    // dump() puts the secrets in `text` as well, so it is wiped after the copy; the returned bytes
    // are for the caller to wipe.
    std::string text = package.dump();
    QByteArray bytes(text.data(), qsizetype(text.size()));
    wipe(text);
    return bytes;
}

// Takes the decrypted bytes and wipes them once they are read.
PackageContent readContent(QByteArray bytes) {
    const crypto::WipeOnExit wipeBytes(bytes);
    PackageContent package = PackageContent::read(bytes);
    if (!package.isObject()) throw TypeError(u"Paczka musi być obiektem JSON"_s);
    return package;
}

} // namespace

// The parameters are taken by value because the coroutine may suspend, and references could
// outlive what they refer to. An ArgumentError reaches the caller when the task is awaited.
QCoro::Task<QString> sealBackup(QList<OtpAccount> accounts, QString password, Clock clock) {
    if (password.size() < packages::minBackupPasswordLength)
        throw ArgumentError(u"password"_s, u"Hasło musi mieć co najmniej 10 znaków"_s);
    QByteArray plaintext = content(clock().toUtc(), std::nullopt, accounts);
    const crypto::WipeOnExit wipePlaintext(plaintext);
    // Awaiting here, instead of handing the task on, keeps `plaintext` and its guard alive until
    // the sealing is done.
    co_return co_await sealWithPassword(plaintext, std::move(password),
                                        packages::backupFormat.toString());
}

QCoro::Task<QList<OtpAccount>> openBackup(QString text, QString password) {
    QByteArray bytes = co_await openWithPassword(std::move(text), std::move(password),
                                                 packages::backupFormat.toString());
    co_return readContent(std::move(bytes)).takeAccounts();
}

QCoro::Task<QString> sealTransfer(QList<OtpAccount> accounts, QString code, Clock clock) {
    // Read once, so that "created" and "expires" lie exactly 600 seconds apart.
    const DateTime now = clock().toUtc();
    QByteArray plaintext =
        content(now, now.addSeconds(packages::transferLifetimeSeconds), accounts);
    const crypto::WipeOnExit wipePlaintext(plaintext);
    co_return co_await sealWithPassword(plaintext, normalizeTransferCode(code),
                                        packages::transferFormat.toString());
}

QCoro::Task<QList<OtpAccount>> openTransfer(QString text, QString code, Clock clock) {
    QByteArray bytes = co_await openWithPassword(std::move(text), normalizeTransferCode(code),
                                                 packages::transferFormat.toString());
    PackageContent package = readContent(std::move(bytes));
    // The order decides which error is seen: a missing "expires", then an unreadable date, then
    // expiry, and only after these a bad "accounts".
    if (!package.expires()) throw TypeError(u"Pole \"expires\" musi być tekstem"_s);
    const std::optional<DateTime> expires = DateTime::parseIso8601(*package.expires());
    if (!expires) throw FormatError(u"Nieprawidłowy format danych"_s);
    if (clock().toUtc().isAfter(*expires)) throw TransferExpired();
    co_return package.takeAccounts();
}

QString generateTransferCode() {
    // Bytes from 248 up are drawn again: taken mod 31 they would make A to H more likely
    // than the rest, and the most likely codes the ones to guess first.
    constexpr auto usableBytes = static_cast<unsigned>(256 - 256 % transferCodeAlphabetSize);
    QString code;
    code.reserve(11);
    qsizetype drawn = 0;
    // Each round asks only for the characters still missing, and goes again if some bytes were
    // refused. Of the 248 usable values 8 fall on each character: 40 gives 40 % 31 = 9, a K.
    while (drawn < 10) {
        QByteArray draws = randomBytes(10 - drawn);
        const crypto::WipeOnExit wipeDraws(draws);
        for (const char byte : std::as_const(draws)) {
            const auto value = static_cast<unsigned char>(byte);
            if (value >= usableBytes) continue;
            // Placed after the range check, so a refused byte cannot add a second hyphen.
            if (drawn == 5) code += u'-';
            code += QChar(transferCodeAlphabet[value % transferCodeAlphabetSize]);
            ++drawn;
        }
    }
    return code;
}

// Applied both when sealing and when opening, so abcde-fghjk typed by hand matches ABCDE-FGHJK.
// Upper-casing comes first, as the filter would drop small letters.
QString normalizeTransferCode(const QString &text) {
    const QString upper = text.toUpper();
    QString code;
    code.reserve(upper.size());
    for (const QChar c : upper)
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) code += c;
    return code;
}

// The first element that fromJson refuses ends the loop with its exception, so no partial list is
// returned.
QList<OtpAccount> _accounts(const Json &package) {
    if (!package.is_object()) throw TypeError(u"Paczka musi być obiektem JSON"_s);
    const Json *accounts = member(package, "accounts");
    if (accounts == nullptr || !accounts->is_array())
        throw TypeError(u"Pole \"accounts\" musi być tablicą"_s);
    QList<OtpAccount> result;
    result.reserve(qsizetype(accounts->size()));
    for (const Json &account : *accounts)
        result.push_back(OtpAccount::fromJson(account));
    return result;
}

} // namespace quenvo
