/*
 * Takes valid exports from the fixtures, damages one detail of each and checks the exact sentence
 * the reader refuses them with. The helpers ending in With build a file, let a lambda change its
 * JSON and return the bytes; each row of the data function stores such a file with its name,
 * password and expected sentence. The test function then reads it through test::refusal. It also
 * compares the count of started key derivations, so damage that can be seen beforehand must be
 * refused before any costly work.
 */
#include "core/errors.h"
#include "import/export_crypto.h"
#include "import/export_files.h"
#include "import/export_fixtures.h"
#include "import/refusal.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace quenvo;
namespace fixtures = quenvo::test::exports;
using fixtures::Entry;

namespace {

const QString exportPassword = u"hasło-do-kopii"_s;
// 20 bytes are 160 bits, exactly 32 Base32 characters with nothing left over.
const QByteArray key = "12345678901234567890"_ba;

// These sentences are compared character by character, so a change of wording in the reader has to
// be repeated here.
const QString aegisDamaged = u"Plik eksportu Aegis jest uszkodzony albo ma nieznaną budowę."_s;
const QString twoFasDamaged = u"Plik kopii 2FAS jest uszkodzony albo ma nieznaną budowę."_s;
const QString andOtpDamaged = u"Plik kopii andOTP jest uszkodzony albo ma nieznaną budowę."_s;
// The prefix comes from test::refusal and shows that a WrongPasswordError was thrown. A
// FormatError with the same words would not match.
const QString wrongPassword = u"[hasło] Nieprawidłowe hasło."_s;

// Rows address these by index: 0 is the time-based "Bank (jan)" and 1 the counter-based "Poczta
// (ola)". Changing the order would break the expected account names and the rows that edit the
// counter.
QList<Entry> two() {
    return {{u"Bank"_s, u"jan"_s, key},
            {u"Poczta"_s, u"ola"_s, key, u"hotp"_s, u"SHA256"_s, 8, 30, 3}};
}

Json aegisContent() {
    return fixtures::aegisContent(two());
}

// The change runs on the inner content before the outer vault is put around it, so it cannot reach
// the header or the outer version.
QByteArray aegisWith(const std::function<void(Json &)> &change) {
    Json content = aegisContent();
    change(content);
    return fixtures::aegisPlain(content);
}

// The change runs after sealing and sees the whole file. It can alter slots, params and the Base64
// db, but the ciphertext stays the one made with the original values.
QByteArray encryptedAegisWith(const std::function<void(Json &)> &change) {
    Json file = fixtures::aegisEncryptedJson(aegisContent(), exportPassword);
    change(file);
    return fixtures::bytes(file);
}

// The change receives the bare list of services, not the file around it.
QByteArray twoFasWith(const std::function<void(Json &)> &change) {
    Json services = fixtures::twoFasServices(two());
    change(services);
    return fixtures::twoFasPlain(services);
}

// As with Aegis, the change comes after sealing: the services are visible here only as the text of
// servicesEncrypted.
QByteArray encryptedTwoFasWith(const std::function<void(Json &)> &change) {
    Json file = fixtures::twoFasEncryptedJson(fixtures::twoFasServices(two()), exportPassword);
    change(file);
    return fixtures::bytes(file);
}

QByteArray andOtpWith(const std::function<void(Json &)> &change) {
    Json entries = fixtures::andOtpEntries(two());
    change(entries);
    return fixtures::andOtpPlain(entries);
}

// XOR with 1 changes the byte whatever its value. The index must lie inside the array; 40 in an
// andOTP file is 12 bytes into the ciphertext, past the 28 bytes of count, salt and nonce.
QByteArray flipped(QByteArray bytes, qsizetype at) {
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

// One byte of the Base64 ciphertext changed to another Base64 digit.
std::string flippedBase64(const std::string &text) {
    // The text must be longer than 10 characters. The result is still valid Base64 of the same
    // length, so it decodes and the damage shows up only when GCM checks the tag.
    std::string changed = text;
    changed[10] = changed[10] == 'A' ? 'B' : 'A';
    return changed;
}

QByteArray andOtpSealed(quint32 iterations) {
    return fixtures::andOtpEncrypted(fixtures::bytes(fixtures::andOtpEntries(two())),
                                     exportPassword, iterations);
}

// Overwrites the count in the header and leaves the sealed part as it was, so extreme counts can
// be tested without deriving a key with them here.
QByteArray withIterations(QByteArray file, quint32 iterations) {
    file[0] = char(iterations >> 24);
    file[1] = char(iterations >> 16);
    file[2] = char(iterations >> 8);
    file[3] = char(iterations);
    return file;
}

} // namespace

class TestExportDamage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every damaged file answers with one sentence and yields nothing; where the damage is in
    // what says how to derive the key, no derivation runs.
    void refusedWithItsSentence_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("message");
        // False means that reading must not start a single derivation. True only lifts that check.
        QTest::addColumn<bool>("derives");

        // An empty password, for rows where the file is plain or is refused before a password
        // matters.
        const QString none;
        const QByteArray aegis = fixtures::aegisPlain(aegisContent());
        const QByteArray aegisSealed = fixtures::aegisEncrypted(aegisContent(), exportPassword);

        // One byte over the limit, and not valid JSON either: the sentence about the size has to
        // come first.
        QTest::newRow("too large")
            << QByteArray(maxExportFileSize + 1, ' ').replace(0, 1, "{") << u"x.json"_s << none
            << u"Plik jest za duży: eksport innej aplikacji może mieć "
               u"najwyżej 4 MB."_s
            << false;
        // JSON allows trailing spaces, so this would be a readable export if its size did not rule
        // it out.
        QTest::newRow("too large Aegis export")
            << aegis + QByteArray(maxExportFileSize, ' ') << u"x.json"_s << none
            << u"Plik jest za duży: eksport innej aplikacji może mieć najwyżej 4 MB."_s << false;
        QTest::newRow("unknown")
            << "just some words"_ba << u"x.txt"_s << none
            << u"Nie rozpoznano pliku. Można zaimportować eksporty Aegis, 2FAS i andOTP oraz "
               u"plik tekstowy z linkami otpauth://."_s
            << false;
        // 0xE6 opens a three-byte UTF-8 sequence, and the letter k cannot continue it.
        QTest::newRow("link list not in UTF-8")
            << "otpauth://totp/B\xE6k?secret=AB\n"_ba << u"x.txt"_s << none
            << u"Plik z linkami nie jest tekstem w kodowaniu UTF-8."_s << false;

        // Aegis
        QTest::newRow("aegis truncated")
            << aegis.first(aegis.size() / 2) << u"x.json"_s << none << aegisDamaged << false;
        // The password is the right one, but the JSON is cut off, so the file is refused before
        // the password is used.
        QTest::newRow("aegis encrypted truncated")
            << aegisSealed.first(aegisSealed.size() - 40) << u"x.json"_s << exportPassword
            << aegisDamaged << false;
        // The content inside has version 2 already, so the replacement touches the outer version
        // alone.
        QTest::newRow("aegis version 2")
            << aegisWith([](Json &) {}).replace("\"version\": 1", "\"version\": 2") << u"x.json"_s
            << none << u"Ta wersja eksportu Aegis nie jest obsługiwana."_s << false;
        QTest::newRow("aegis entries not a list")
            << aegisWith([](Json &c) { c["entries"] = Json::object(); }) << u"x.json"_s << none
            << aegisDamaged << false;
        // The first entry is still complete; one broken entry refuses the whole file instead of
        // being skipped.
        QTest::newRow("aegis info missing")
            << aegisWith([](Json &c) { c["entries"][1].erase("info"); }) << u"x.json"_s << none
            << aegisDamaged << false;
        QTest::newRow("aegis digits as text")
            << aegisWith([](Json &c) { c["entries"][0]["info"]["digits"] = "6"; }) << u"x.json"_s
            << none << aegisDamaged << false;
        // Written as 6.0, the number equals 6 but is not an integer, and that is enough to refuse
        // it.
        QTest::newRow("aegis digits as a fraction")
            << aegisWith([](Json &c) { c["entries"][0]["info"]["digits"] = 6.0; }) << u"x.json"_s
            << none << aegisDamaged << false;
        QTest::newRow("aegis name as a number")
            << aegisWith([](Json &c) { c["entries"][0]["name"] = 7; }) << u"x.json"_s << none
            << aegisDamaged << false;
        // The Base32 alphabet has no digit 1. The sentence names the account as issuer with the
        // name in brackets.
        QTest::newRow("aegis invalid base32")
            << aegisWith([](Json &c) { c["entries"][1]["info"]["secret"] = "JBSW1"; })
            << u"x.json"_s << none
            << u"Klucz konta „Poczta (ola)” w pliku jest niepoprawny (Base32)."_s << false;
        // A secret of nothing but a space counts as absent and gets the same sentence as a missing
        // one.
        QTest::newRow("aegis empty secret")
            << aegisWith([](Json &c) { c["entries"][0]["info"]["secret"] = " "; }) << u"x.json"_s
            << none << u"W pliku brakuje klucza konta „Bank (jan)”."_s << false;
        QTest::newRow("aegis no secret")
            << aegisWith([](Json &c) { c["entries"][0]["info"].erase("secret"); }) << u"x.json"_s
            << none << u"W pliku brakuje klucza konta „Bank (jan)”."_s << false;
        // An empty list in place of null makes the header neither that of a plain vault nor that
        // of an encrypted one, since params is still null. The copy is needed because replace
        // works in place.
        QTest::newRow("aegis plain header with slots")
            << QByteArray(aegis).replace("\"slots\": null", "\"slots\": []") << u"x.json"_s << none
            << aegisDamaged << false;
        // The fixtures write type 1 for the password slot. With no such slot left, even the right
        // password cannot help, so the answer is not a wrong password.
        QTest::newRow("aegis only a biometric slot")
            << encryptedAegisWith([](Json &f) { f["header"]["slots"][0]["type"] = 2; })
            << u"x.json"_s << exportPassword << u"Tego eksportu Aegis nie da się otworzyć hasłem."_s
            << false;
        // N = 2^22 with r = 8 would need 128 * 8 * 4194304 bytes, which is 4 GiB.
        QTest::newRow("aegis scrypt too costly")
            << encryptedAegisWith([](Json &f) { f["header"]["slots"][0]["n"] = 1 << 22; })
            << u"x.json"_s << exportPassword
            << u"Parametry szyfrowania eksportu Aegis wykraczają poza obsługiwany zakres."_s
            << false;
        // Converted to an unsigned 64-bit number, -1024 would become 2^64 - 1024, so the sign
        // matters before any conversion.
        QTest::newRow("aegis scrypt N negative")
            << encryptedAegisWith([](Json &f) { f["header"]["slots"][0]["n"] = -1024; })
            << u"x.json"_s << exportPassword
            << u"Parametry szyfrowania eksportu Aegis wykraczają poza obsługiwany zakres."_s
            << false;
        QTest::newRow("aegis five password slots") << encryptedAegisWith([](Json &f) {
            // Qt defines slots as a macro unless QT_NO_KEYWORDS is set, so this variable name
            // compiles only with that setting.
            Json &slots = f["header"]["slots"];
            // Four copies join the original slot. Each password slot could cost one derivation,
            // and the file is refused before the first.
            for (int i = 0; i < 4; ++i)
                slots.push_back(slots[0]);
        }) << u"x.json"_s << exportPassword << aegisDamaged
                                                   << false;
        QTest::newRow("aegis slot nonce too short") << encryptedAegisWith([](Json &f) {
            // 16 hexadecimal digits are 8 bytes, where the nonce must have 12.
            f["header"]["slots"][0]["key_params"]["nonce"] = "0123456789abcdef";
        }) << u"x.json"_s << exportPassword << aegisDamaged
                                                    << false;
        QTest::newRow("aegis tag not hexadecimal") << encryptedAegisWith([](Json &f) {
            // The length of 32 characters is right; only the final g is not a hexadecimal digit.
            f["header"]["params"]["tag"] = "0123456789abcdef0123456789abcdeg";
        }) << u"x.json"_s << exportPassword << aegisDamaged
                                                   << false;
        QTest::newRow("aegis db not Base64")
            << encryptedAegisWith([](Json &f) { f["db"] = "not base64!"; }) << u"x.json"_s
            << exportPassword << aegisDamaged << false;
        // The slot is intact, so the password opens it and proves itself right. The failure is
        // therefore reported as damaged content.
        QTest::newRow("aegis content changed")
            << encryptedAegisWith(
                   [](Json &f) { f["db"] = flippedBase64(f["db"].get<std::string>()); })
            << u"x.json"_s << exportPassword
            << u"Zaszyfrowana zawartość eksportu Aegis jest uszkodzona."_s << true;
        // The first hexadecimal digit of the sealed master key changes. Its tag check then fails
        // just as it does under a wrong password, and that is the answer given.
        QTest::newRow("aegis wrapped key changed") << encryptedAegisWith([](Json &f) {
            std::string hex = f["header"]["slots"][0]["key"].get<std::string>();
            hex[0] = hex[0] == '0' ? '1' : '0';
            f["header"]["slots"][0]["key"] = hex;
        }) << u"x.json"_s << exportPassword << wrongPassword
                                                   << true;

        // 2FAS
        const QByteArray twoFas = fixtures::twoFasPlain(fixtures::twoFasServices(two()));
        QTest::newRow("2fas truncated")
            << twoFas.first(twoFas.size() - 30) << u"x.2fas"_s << none << twoFasDamaged << false;
        QTest::newRow("2fas services not a list") << fixtures::twoFasPlain(Json::object())
                                                  << u"x.2fas"_s << none << twoFasDamaged << false;
        QTest::newRow("2fas otp not an object") << twoFasWith([](Json &s) { s[0]["otp"] = "TOTP"; })
                                                << u"x.2fas"_s << none << twoFasDamaged << false;
        QTest::newRow("2fas period as text")
            << twoFasWith([](Json &s) { s[0]["otp"]["period"] = "30"; }) << u"x.2fas"_s << none
            << twoFasDamaged << false;
        // The characters are valid but 14 of them are not a possible length: after one full group
        // of 8, the remaining 6 carry 30 bits, which is 3 bytes and a whole character too many.
        QTest::newRow("2fas invalid base32")
            << twoFasWith([](Json &s) { s[0]["secret"] = "JBSWY3DPEHPK3P"; }) << u"x.2fas"_s << none
            << u"Klucz konta „Bank (jan)” w pliku jest niepoprawny (Base32)."_s << false;
        // A sealed value needs three parts: ciphertext with tag, salt and nonce.
        QTest::newRow("2fas sealed in two parts")
            << encryptedTwoFasWith([](Json &f) { f["servicesEncrypted"] = "AAAA:AAAA"; })
            << u"x.2fas"_s << exportPassword << twoFasDamaged << false;
        QTest::newRow("2fas nonce of 16 bytes") << encryptedTwoFasWith([](Json &f) {
            // The last part is 24 Base64 characters with two of padding, so it decodes to 16 bytes
            // instead of 12.
            f["servicesEncrypted"] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAA:AAAA:AAAAAAAAAAAAAAAAAAAAAA==";
        }) << u"x.2fas"_s << exportPassword << twoFasDamaged
                                                << false;
        QTest::newRow("2fas services changed, reference intact")
            << encryptedTwoFasWith([](Json &f) {
                   // The digit changed lies in the ciphertext, as that is the first part. The
                   // reference still opens and shows the password to be right, so the services
                   // must be damaged.
                   f["servicesEncrypted"] =
                       flippedBase64(f["servicesEncrypted"].get<std::string>());
               })
            << u"x.2fas"_s << exportPassword
            << u"Zaszyfrowana zawartość kopii 2FAS jest uszkodzona."_s << true;
        QTest::newRow("2fas services changed, no reference") << encryptedTwoFasWith([](Json &f) {
            // The same change as in the row above, but with the reference gone nothing can show
            // that the password was right, so the answer falls back to a wrong password.
            f["servicesEncrypted"] = flippedBase64(f["servicesEncrypted"].get<std::string>());
            f.erase("reference");
        }) << u"x.2fas"_s << exportPassword << wrongPassword << true;
        // The file is sealed correctly, and the wrong shape appears only after decryption, so a
        // derivation has to run.
        QTest::newRow("2fas sealed services not a list")
            << fixtures::twoFasEncrypted(Json::object(), exportPassword) << u"x.2fas"_s
            << exportPassword << twoFasDamaged << true;

        // andOTP
        const QByteArray andOtp = fixtures::andOtpPlain(fixtures::andOtpEntries(two()));
        QTest::newRow("andotp truncated")
            << andOtp.first(andOtp.size() - 3) << u"x.json"_s << none << andOtpDamaged << false;
        QTest::newRow("andotp digits as text") << andOtpWith([](Json &e) { e[1]["digits"] = "8"; })
                                               << u"x.json"_s << none << andOtpDamaged << false;
        // 2^63 is one more than the largest signed 64-bit value; a plain conversion would make the
        // counter negative.
        QTest::newRow("andotp counter beyond 64 bits")
            << andOtpWith([](Json &e) { e[1]["counter"] = std::uint64_t(1) << 63; }) << u"x.json"_s
            << none << andOtpDamaged << false;
        QTest::newRow("andotp secret empty")
            << andOtpWith([](Json &e) { e[1]["secret"] = ""; }) << u"x.json"_s << none
            << u"W pliku brakuje klucza konta „Poczta (ola)”."_s << false;
        // The header alone takes 28 bytes, and the 2 that remain cannot hold a GCM tag. With an
        // empty password the answer is still damage, not a wrong password.
        QTest::newRow("andotp encrypted shorter than its header")
            << andOtpSealed(1000).first(30) << u"x.json.aes"_s << none << andOtpDamaged << false;
        QTest::newRow("andotp zero iterations")
            << withIterations(andOtpSealed(1000), 0) << u"x.json.aes"_s << exportPassword
            << u"Parametry szyfrowania kopii andOTP wykraczają poza obsługiwany zakres."_s << false;
        // As a signed 32-bit number this count would be -1, so it has to be checked while still
        // unsigned.
        QTest::newRow("andotp four billion iterations")
            << withIterations(andOtpSealed(1000), 0xFFFFFFFF) << u"x.json.aes"_s << exportPassword
            << u"Parametry szyfrowania kopii andOTP wykraczają poza obsługiwany zakres."_s << false;
        // GCM cannot tell a changed byte from a wrong key.
        QTest::newRow("andotp ciphertext changed")
            << flipped(andOtpSealed(1000), 40) << u"x.json.aes"_s << exportPassword << wrongPassword
            << true;
        // The password is right and the tag is valid, so the damage is found only in the decrypted
        // text.
        QTest::newRow("andotp sealed content not JSON")
            << fixtures::andOtpEncrypted("not json"_ba, exportPassword, 1000) << u"x.json.aes"_s
            << exportPassword << andOtpDamaged << true;
    }

    void refusedWithItsSentence() {
        QFETCH(QByteArray, file);
        QFETCH(QString, fileName);
        QFETCH(QString, given);
        QFETCH(QString, message);
        QFETCH(bool, derives);

        // The count keeps growing from row to row, so it is compared with its value just before
        // the read.
        const int derivations = exportCrypto::derivationsStarted();
        QCOMPARE(test::refusal(file, fileName, given), message);
        // Rows that may derive are not checked the other way: nothing here demands that a
        // derivation took place.
        if (!derives) QCOMPARE(exportCrypto::derivationsStarted(), derivations);
    }
};

QTEST_GUILESS_MAIN(TestExportDamage)
#include "test_export_damage.moc"
