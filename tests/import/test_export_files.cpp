/*
 * Checks that valid exports are recognised and imported exactly. shown() lists entries that must
 * become accounts, together with their expected names and codes; skipped() lists entries that must
 * be left out, each with its reason. The fixtures write both into every supported format, and
 * verifyImported compares what readExportFile returns with the same two lists, in order. Further
 * tests cover peculiarities of single formats, recognition from content and file name, and the
 * limits on scrypt costs.
 */
#include "core/date_time.h"
#include "core/errors.h"
#include "import/export_crypto.h"
#include "import/export_files.h"
#include "import/export_fixtures.h"
#include "import/refusal.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quenvo;
namespace fixtures = quenvo::test::exports;
using fixtures::Entry;

// Lets the enum be stored in a test data column. The macro specialises a Qt template, so it has to
// stay outside any namespace.
Q_DECLARE_METATYPE(quenvo::ExportFileKind)

namespace {

// The secrets of the RFC 4226 and RFC 6238 test vectors.
const QByteArray sha1Key = "12345678901234567890"_ba;
// 256 bits make 51 Base32 characters and leave one bit over, so this key also exercises the
// unpadded last character.
const QByteArray sha256Key = "12345678901234567890123456789012"_ba;
const QByteArray sha512Key = "1234567890123456789012345678901234567890123456789012345678901234"_ba;

// Polish letters and an emoji make the password's encoding matter: writer and reader agree on a
// key only if both derive it from the same UTF-8 bytes.
const QString exportPassword = u"Zażółć gęślą jaźń 🔑"_s;

// An entry this application shows, with the code it must show 90 s after the epoch, from the
// RFCs' tables: the time-based entries have 60-second steps, so 90 s falls in step 1, whose
// codes RFC 6238 gives for T = 59 with 30-second steps; the counter-based ones take RFC 4226's.
struct Expected {
    // What goes into the file. The issuer and name that follow are what must come out, which
    // differs where the import cleans the text.
    Entry entry;
    QString issuer;
    QString name;
    // Kept as text, so that the number of digits is compared too.
    QString codeAt90;
};

// Fewer digits means the end of the same number. Step 1 with SHA1 gives 94287082, so the last
// entry with 6 digits shows 287082. The order matters: results are compared by position, and
// otpauthList relies on there being six entries.
QList<Expected> shown() {
    return {
        {{u"Bank Śląski"_s, u"zażółć@gęślą.pl"_s, sha1Key, u"totp"_s, u"SHA1"_s, 8, 60},
         u"Bank Śląski"_s,
         u"zażółć@gęślą.pl"_s,
         u"94287082"_s},
        {{u"🚀 Rakieta"_s, u"jan 👩‍💻"_s, sha256Key, u"totp"_s, u"SHA256"_s, 7, 60},
         u"🚀 Rakieta"_s,
         u"jan 👩‍💻"_s,
         u"6119246"_s},
        {{u"Poczta"_s, u"ola"_s, sha512Key, u"totp"_s, u"SHA512"_s, 6, 60},
         u"Poczta"_s,
         u"ola"_s,
         u"693936"_s},
        // RFC 4226: counter 5 gives 868254676, counter 7 gives 82162583.
        {{u"VPN"_s, u"admin"_s, sha1Key, u"hotp"_s, u"SHA1"_s, 6, 30, 5},
         u"VPN"_s,
         u"admin"_s,
         u"254676"_s},
        {{u"Serwer"_s, {}, sha1Key, u"hotp"_s, u"SHA1"_s, 8, 30, 7},
         u"Serwer"_s,
         {},
         u"82162583"_s},
        // Invisible controls go, as on every other way in.
        {{u" \u202EGitHub\u200B "_s, u"jan\u2066"_s, sha1Key, u"totp"_s, u"SHA1"_s, 6, 60},
         u"GitHub"_s,
         u"jan"_s,
         u"287082"_s},
    };
}

struct Skipped {
    Entry entry;
    SkippedEntry expected;
};

// The reasons also fix which check comes first: the Steam entry has 5 digits, outside the range of
// 6 to 8, yet its type is what gets reported. The label is the issuer with the name in brackets,
// or whichever of the two exists when the other is empty.
QList<Skipped> skipped() {
    // 300 characters, over the limit of 256, and still repeated in full in the label.
    const QString longName(300, u'x');
    return {
        {{u"Steam"_s, u"gracz"_s, sha1Key, u"steam"_s, u"SHA1"_s, 5},
         {u"Steam (gracz)"_s, u"Kody Steam nie są obsługiwane."_s}},
        {{u"Stary"_s, u"md5"_s, sha1Key, u"totp"_s, u"MD5"_s},
         {u"Stary (md5)"_s,
          u"Algorytm „MD5” nie jest obsługiwany (tylko SHA1, SHA256 i SHA512)."_s}},
        {{u"Długi"_s, {}, sha1Key, u"totp"_s, u"SHA1"_s, 10},
         {u"Długi"_s, u"Liczba cyfr (10) nie jest obsługiwana: kod musi mieć od 6 do 8 cyfr."_s}},
        {{{}, u"zero"_s, sha1Key, u"totp"_s, u"SHA1"_s, 6, 0},
         {u"zero"_s, u"Okres 0 s nie jest obsługiwany: musi wynosić od 1 do 300 sekund."_s}},
        {{longName, u"a"_s, sha1Key, u"totp"_s, u"SHA1"_s},
         {longName + u" (a)"_s, u"Nazwa serwisu jest za długa (ponad 256 znaków)."_s}},
    };
}

// The entries to be skipped follow the good ones, so the imported accounts keep the same indexes
// with or without them.
QList<Entry> entries(bool withSkipped) {
    QList<Entry> all;
    for (const Expected &e : shown())
        all.append(e.entry);
    if (withSkipped)
        for (const Skipped &s : skipped())
            all.append(s.entry);
    return all;
}

// 90 million microseconds are 90 seconds, the moment for which the expected codes were chosen.
const DateTime at90 = DateTime::fromMicrosecondsSinceEpoch(90'000'000, true);

// A failing QCOMPARE returns from this helper only. The test is marked as failed, but the calling
// function carries on with its next statement.
void verifyImported(const ImportedAccounts &imported, bool withSkipped) {
    const QList<Expected> expected = shown();
    // Comes before the loop, because a shorter list would be read past its end there.
    QCOMPARE(imported.accounts.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const OtpAccount &account = imported.accounts[i];
        const Entry &entry = expected[i].entry;
        QCOMPARE(account.issuer(), expected[i].issuer);
        QCOMPARE(account.name(), expected[i].name);
        QCOMPARE(account.secret(), entry.secret);
        QCOMPARE(account.type(), entry.type == u"hotp" ? OtpType::hotp : OtpType::totp);
        QCOMPARE(hashName(account.algorithm()), entry.algorithm);
        QCOMPARE(account.digits(), entry.digits);
        // Aegis and andOTP files hold no period for a counter-based entry, so the import has to
        // end up with 30 by itself.
        QCOMPARE(account.period(), entry.type == u"hotp" ? 30 : entry.period);
        // 2FAS files carry a counter for time-based entries as well; the account must still have
        // 0.
        QCOMPARE(account.counter(), entry.type == u"hotp" ? entry.counter : 0);
        // This ties the fields together: the code is right only if secret, algorithm, digits and
        // period or counter all are. For counter-based accounts the time given makes no
        // difference.
        QCOMPARE(account.codeAt(at90), expected[i].codeAt90);
    }
    QList<SkippedEntry> reasons;
    if (withSkipped)
        for (const Skipped &s : skipped())
            reasons.append(s.expected);
    // Without skipped entries the expected list is empty, so an import that leaves something out
    // without need fails here.
    QCOMPARE(imported.skipped, reasons);
}

} // namespace

class TestExportFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void importsExactlyTheAccounts_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("given");
        QTest::addColumn<ExportFileKind>("kind");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<bool>("withSkipped");

        // Two passes over six files give twelve rows. The second pass shows that a file of good
        // entries reports nothing skipped.
        for (const bool withSkipped : {true, false}) {
            const QByteArray suffix = withSkipped ? " with skipped entries" : "";
            // Returns a pointer because a lambda with a deduced return type would drop the
            // reference and try to copy the row, while the values have to be streamed into the
            // original.
            const auto row = [&](const char *name) {
                return &QTest::newRow(QByteArray(name + suffix).constData());
            };
            // The same list feeds the three JSON builders, so each format must lead to identical
            // accounts.
            const QList<Entry> list = entries(withSkipped);
            const Json aegis = fixtures::aegisContent(list);
            const Json twoFas = fixtures::twoFasServices(list);
            const Json andOtp = fixtures::andOtpEntries(list);
            *row("aegis plain") << fixtures::aegisPlain(aegis) << u"aegis-export-plain.json"_s
                                << QString() << ExportFileKind::aegis << false << withSkipped;
            *row("aegis encrypted")
                << fixtures::aegisEncrypted(aegis, exportPassword) << u"aegis-export.json"_s
                << exportPassword << ExportFileKind::aegis << true << withSkipped;
            *row("2fas plain") << fixtures::twoFasPlain(twoFas) << u"2fas-backup.2fas"_s
                               << QString() << ExportFileKind::twoFas << false << withSkipped;
            *row("2fas encrypted")
                << fixtures::twoFasEncrypted(twoFas, exportPassword) << u"2fas-backup.2fas"_s
                << exportPassword << ExportFileKind::twoFas << true << withSkipped;
            *row("andotp plain") << fixtures::andOtpPlain(andOtp) << u"otp_accounts.json"_s
                                 << QString() << ExportFileKind::andOtp << false << withSkipped;
            *row("andotp encrypted")
                << fixtures::andOtpEncrypted(fixtures::bytes(andOtp), exportPassword, 140'000)
                << u"otp_accounts_2024-01-01.json.aes"_s << exportPassword << ExportFileKind::andOtp
                << true << withSkipped;
        }
    }

    void importsExactlyTheAccounts() {
        QFETCH(QByteArray, file);
        QFETCH(QString, fileName);
        QFETCH(QString, given);
        QFETCH(ExportFileKind, kind);
        QFETCH(bool, encrypted);
        QFETCH(bool, withSkipped);

        const std::optional<ExportFile> recognised = recogniseExportFile(file, fileName);
        // Has to pass before the optional is dereferenced below.
        QVERIFY(recognised);
        QCOMPARE(recognised->kind, kind);
        QCOMPARE(recognised->encrypted, encrypted);
        // For plain files the password given is empty.
        verifyImported(readExportFile(file, fileName, given), withSkipped);
        if (encrypted) {
            QCOMPARE(test::refusal(file, fileName, u"zle haslo"_s),
                     u"[hasło] Nieprawidłowe hasło."_s);
            // Taken after the wrong password above, as that attempt runs a derivation of its own.
            // An empty password must get the same sentence without starting one.
            const int derivations = exportCrypto::derivationsStarted();
            QCOMPARE(test::refusal(file, fileName, {}), u"[hasło] Nieprawidłowe hasło."_s);
            QCOMPARE(exportCrypto::derivationsStarted(), derivations);
        }
    }

    // Aegis itself derives with N = 2^15, r = 8: more memory than OpenSSL allows by default.
    void aegisAtTheCostAegisUses() {
        // 128 * 8 * 32768 bytes are 32 MiB. The fixtures' default N of 1024 needs just 1 MiB, so
        // the rows above never reach this case.
        const QByteArray file = fixtures::aegisEncrypted(fixtures::aegisContent(entries(false)),
                                                         exportPassword, {1 << 15, 8, 1});
        verifyImported(readExportFile(file, u"aegis.json"_s, exportPassword), false);
    }

    void aegisTypesOnlyAegisKnows() {
        // Where two things are unsupported, the type is reported: the mOTP entry also names MD5,
        // but its reason speaks of mOTP. An unknown type is quoted in the reason as it stands in
        // the file.
        const Json content =
            fixtures::aegisContent({{u"Yandex"_s, u"a"_s, sha256Key, u"yandex"_s, u"SHA256"_s, 8},
                                    {u"Stary"_s, u"b"_s, sha1Key, u"motp"_s, u"MD5"_s, 6, 10},
                                    {u"Nowy"_s, u"c"_s, sha1Key, u"otp-9"_s}});
        // No file name is passed, so the format has to be recognised from the content.
        const ImportedAccounts imported = readExportFile(fixtures::aegisPlain(content), {});
        QVERIFY(imported.accounts.isEmpty());
        const QList<SkippedEntry> expected{
            {u"Yandex (a)"_s, u"Kody Yandex nie są obsługiwane."_s},
            {u"Stary (b)"_s, u"Kody mOTP nie są obsługiwane."_s},
            {u"Nowy (c)"_s, u"Typ kodu „otp-9” nie jest obsługiwany (tylko TOTP i HOTP)."_s}};
        QCOMPARE(imported.skipped, expected);
    }

    // The counter decides every HOTP code: without it the codes would be wrong.
    void hotpWithoutCounter() {
        Json content = fixtures::aegisContent({{u"VPN"_s, u"x"_s, sha1Key, u"hotp"_s}});
        // The fixture writes a counter of 0 by default, so it has to be taken out. The entry must
        // then be skipped, not imported as if it started from 0.
        content["entries"][0]["info"].erase("counter");
        const ImportedAccounts imported = readExportFile(fixtures::aegisPlain(content), {});
        QVERIFY(imported.accounts.isEmpty());
        QCOMPARE(imported.skipped,
                 QList<SkippedEntry>(
                     {{u"VPN (x)"_s, u"W pliku brakuje licznika (counter) tego kodu HOTP."_s}}));
    }

    void olderAndOtpLabels() {
        // With the issuer key gone, "Bank:jan" must be split at its colon into issuer and name. A
        // label with no colon is the name, and the issuer stays empty.
        Json list =
            fixtures::andOtpEntries({{{}, u"Bank:jan"_s, sha1Key}, {{}, u"samo"_s, sha1Key}});
        for (Json &entry : list)
            entry.erase("issuer");
        const ImportedAccounts imported = readExportFile(fixtures::andOtpPlain(list), {});
        QCOMPARE(imported.accounts.size(), 2);
        QCOMPARE(imported.accounts[0].issuer(), u"Bank"_s);
        QCOMPARE(imported.accounts[0].name(), u"jan"_s);
        QCOMPARE(imported.accounts[1].issuer(), QString());
        QCOMPARE(imported.accounts[1].name(), u"samo"_s);
    }

    // The name the user gave the service in that app wins over the link's issuer; a service of
    // an early backup without "otp" has the defaults of a link.
    void twoFasNames() {
        // The fixture copies each issuer into both the service's name and otp, so the lines below
        // set the two apart. Service 0 has both and keeps its own name; service 1 has an empty
        // name, so the issuer in otp is used.
        Json services = fixtures::twoFasServices(
            {{u"Mój bank"_s, {}, sha1Key}, {{}, u"ola"_s, sha1Key}, {u"Stara"_s, {}, sha1Key}});
        services[0]["otp"]["issuer"] = "bank.example";
        // The account field beside it stays empty, so the expected name "jan" can come only from
        // the label.
        services[0]["otp"]["label"] = "jan";
        services[1]["otp"]["issuer"] = "Poczta";
        // Type, algorithm, digits and period were all in the removed object, so the values checked
        // at the end are the reader's defaults.
        services[2].erase("otp");
        const ImportedAccounts imported = readExportFile(fixtures::twoFasPlain(services), {});
        QCOMPARE(imported.accounts.size(), 3);
        QCOMPARE(imported.accounts[0].issuer(), u"Mój bank"_s);
        QCOMPARE(imported.accounts[0].name(), u"jan"_s);
        QCOMPARE(imported.accounts[1].issuer(), u"Poczta"_s);
        QCOMPARE(imported.accounts[1].name(), u"ola"_s);
        const OtpAccount &early = imported.accounts[2];
        QCOMPARE(early.issuer(), u"Stara"_s);
        QCOMPARE(early.type(), OtpType::totp);
        QCOMPARE(early.algorithm(), OtpAlgorithm::sha1);
        QCOMPARE(early.digits(), 6);
        QCOMPARE(early.period(), 30);
    }

    void otpauthList() {
        QStringList lines;
        for (const Expected &e : shown())
            lines << u"  "_s + fixtures::otpauthLink(e.entry) + u"\t"_s << QString();
        // In order: a secret with the digit 1, a migration link with its scheme in capitals, a web
        // address, a counter-based link without a counter, and 9 digits. The last line is only
        // spaces and must not be reported.
        lines << u"otpauth://totp/Zly?secret=ABC1"_s
              << u"OTPAUTH-MIGRATION://offline?data=CjEKCkhlbGxvId6tvu8"_s
              << u"https://example.com"_s << u"otpauth://hotp/X?secret=JBFHX9CSUMMI2IFV"_s
              << u"otpauth://totp/X?secret=JBFHX9CSUMMI2IFV&digits=9"_s << u"   "_s;
        // The file starts with a UTF-8 byte order mark, separates lines with CR LF and ends with a
        // bare LF. None of these may spoil the first link or shift the line numbers.
        const QByteArray file = "\xEF\xBB\xBF" + lines.join(u"\r\n"_s).toUtf8() + "\n";

        const std::optional<ExportFile> recognised = recogniseExportFile(file, u"codes.txt"_s);
        QVERIFY(recognised);
        QCOMPARE(recognised->kind, ExportFileKind::otpauthList);
        QVERIFY(!recognised->encrypted);
        const ImportedAccounts imported = readExportFile(file, u"codes.txt"_s);
        QCOMPARE(imported.accounts.size(), shown().size());
        for (qsizetype i = 0; i < shown().size(); ++i) {
            QCOMPARE(imported.accounts[i].issuer(), shown()[i].issuer);
            QCOMPARE(imported.accounts[i].name(), shown()[i].name);
            QCOMPARE(imported.accounts[i].codeAt(at90), shown()[i].codeAt90);
        }
        // Skipped links are labelled by line number. Empty lines are counted but not listed, which
        // is why the first is 13 and not 7.
        const QList<SkippedEntry> expected{
            {u"Wiersz 13"_s, u"Klucz w kodzie jest niepoprawny."_s},
            {u"Wiersz 14"_s, u"To link eksportu z Google Authenticator (otpauth-migration://): "
                             u"zaimportuj go osobno jako kod migracji."_s},
            {u"Wiersz 15"_s, u"To nie jest kod QR uwierzytelniania (otpauth://)."_s},
            {u"Wiersz 16"_s, u"Kod HOTP wymaga licznika (counter)."_s},
            {u"Wiersz 17"_s, u"Liczba cyfr musi wynosić od 6 do 8."_s}};
        QCOMPARE(imported.skipped, expected);
    }

    void recognition_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("fileName");
        // An int instead of the enum, so that -1 can stand for a file that is not recognised.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("encrypted");

        const int none = -1;
        // An encrypted andOTP backup has no marker, so for such bytes the file name alone decides;
        // the next two rows differ in nothing else.
        const QByteArray sealed(100, '\x5a');
        QTest::newRow("encrypted bytes named .json.aes")
            << sealed << u"otp_accounts.json.aes"_s << int(ExportFileKind::andOtp) << true;
        QTest::newRow("the same bytes named otherwise") << sealed << u"x.bin"_s << none << false;
        // Two bytes cannot hold the 28 bytes of count, salt and nonce. The kind still follows from
        // the name, but the file does not count as encrypted.
        QTest::newRow("too short to be encrypted: read as damaged")
            << "\x01\x02"_ba << u"x.json.aes"_s << int(ExportFileKind::andOtp) << false;
        // An empty list has no entry to inspect and still counts as andOTP, whereas a list of
        // numbers two rows below does not.
        QTest::newRow("empty andOTP backup")
            << "[]"_ba << u"x.json"_s << int(ExportFileKind::andOtp) << false;
        QTest::newRow("other JSON") << R"({"accounts": []})"_ba << u"x.json"_s << none << false;
        QTest::newRow("array of something else") << "[1, 2]"_ba << u"x.json"_s << none << false;
        QTest::newRow("plain text") << "hello\nworld\n"_ba << u"x.txt"_s << none << false;
        QTest::newRow("a link after other text")
            << "Moje kody:\notpauth://totp/x?secret=AB\n"_ba << u"x.txt"_s
            << int(ExportFileKind::otpauthList) << false;
        // The first 300 bytes are no longer complete JSON, yet the kind must still be found.
        QTest::newRow("truncated Aegis export")
            << fixtures::aegisPlain(fixtures::aegisContent(entries(false))).first(300)
            << u"x.json"_s << int(ExportFileKind::aegis) << false;
        // Cut this short, the backup is still known as 2FAS but no longer reported as encrypted.
        QTest::newRow("truncated encrypted 2FAS backup")
            << fixtures::twoFasEncrypted(fixtures::twoFasServices(entries(false)), exportPassword)
                   .first(200)
            << u"x.2fas"_s << int(ExportFileKind::twoFas) << false;
        QTest::newRow("empty file") << QByteArray() << u"x.txt"_s << none << false;
    }

    void recognition() {
        QFETCH(QByteArray, file);
        QFETCH(QString, fileName);
        QFETCH(int, kind);
        QFETCH(bool, encrypted);
        const std::optional<ExportFile> recognised = recogniseExportFile(file, fileName);
        // Maps an empty result to -1, to match the table.
        QCOMPARE(recognised ? int(recognised->kind) : -1, kind);
        if (recognised) QCOMPARE(recognised->encrypted, encrypted);
    }

    // The accepted rows end at N * r * p = 2^20, and the first refused one has 2^21. The later
    // rows break a rule of scrypt itself or are far too large.
    void derivationBounds_data() {
        QTest::addColumn<quint64>("n");
        QTest::addColumn<quint64>("r");
        QTest::addColumn<quint64>("p");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("what Aegis uses") << quint64(1 << 15) << quint64(8) << quint64(1) << true;
        QTest::newRow("four times that") << quint64(1 << 17) << quint64(8) << quint64(1) << true;
        QTest::newRow("eight times that") << quint64(1 << 18) << quint64(8) << quint64(1) << false;
        // The memory is the same as in the first row, but N * r * p is 2^21, as much work as the
        // row above.
        QTest::newRow("parallel work") << quint64(1 << 15) << quint64(8) << quint64(8) << false;
        // scrypt requires N to be a power of two greater than 1, which this row and the next
        // violate.
        QTest::newRow("N not a power of two")
            << quint64(30000) << quint64(8) << quint64(1) << false;
        QTest::newRow("N of 1") << quint64(1) << quint64(8) << quint64(1) << false;
        // A zero makes the product of the costs zero, so an upper limit alone would let this row
        // and the next through.
        QTest::newRow("r of 0") << quint64(1024) << quint64(0) << quint64(1) << false;
        QTest::newRow("p of 0") << quint64(1024) << quint64(8) << quint64(0) << false;
        // 128 * 2^62 is 2^69, which wraps to 0 in 64 bits. A limit checked after a plain
        // multiplication would accept it.
        QTest::newRow("huge N") << (quint64(1) << 62) << quint64(1) << quint64(1) << false;
    }

    void derivationBounds() {
        QFETCH(quint64, n);
        QFETCH(quint64, r);
        QFETCH(quint64, p);
        QFETCH(bool, accepted);
        // Only the check is called, so even the huge costs take no time or memory here.
        QCOMPARE(exportCrypto::withinBounds({n, r, p}), accepted);
    }
};

QTEST_GUILESS_MAIN(TestExportFiles)
#include "test_export_files.moc"
