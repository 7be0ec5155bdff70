/*
 * Checks password sealing from the primitives up to the finished box, which is Base64url text over
 * a JSON object with version, purpose, derivation parameters, salt, nonce, ciphertext and tag.
 * Opening runs cheap checks first, then the slow key derivation, then authenticated decryption; a
 * counter of derivations shows on which side of that step a refusal fell. One box is sealed before
 * the tests, and edited copies of its JSON feed the refusal and tampering rows. A second
 * implementation opens these boxes and seals its own, so that an error shared by the code's two
 * halves would show.
 */
#include "core/aes_gcm.h"
#include "core/argon2id.h"
#include "core/json.h"
#include "core/sealed_box.h"
#include "support/independent_sealed_box.h"
#include "support/run_task.h"
#include "support/sealed_outcome.h"

#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using quenvo::Json;
using quenvo::test::runTask;
namespace aesGcm = quenvo::crypto::aesGcm;
namespace sealedBox = quenvo::sealedBox;

namespace {

// The purpose is stored in p and authenticated. A box sealed for one of these must not open as the
// other, even under the right password.
const QString backup = u"quenvo-auth/backup/v1"_s;
const QString transfer = u"quenvo-auth/transfer/v1"_s;
const QString password = u"correct horse battery"_s;
// It looks like a backup, but sealing treats it as plain bytes; roundTrip also seals bytes that
// are not text.
const QByteArray plaintext = R"({"created":"2026-03-01T10:15:30.123Z","accounts":[]})"_ba;

// Fixes the start of the JSON byte for byte: member order, compact form, 19456 KiB of memory and
// two passes. It ends at the quote that opens the salt, where the content becomes random.
const QByteArray layoutStart =
    "{\"v\":1,\"p\":\"quenvo-auth/backup/v1\",\"kdf\":\"argon2id\",\"m\":19456,\"t\":2,\"s\":\""_ba;

using quenvo::test::Outcome;
using quenvo::test::outcomeOf;

// Qt keeps the trailing = unless told otherwise, and the boxes carry that padding too.
QByteArray base64Url(const QByteArray &bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding);
}

// Qt's default decoding skips characters outside the alphabet without reporting them. A successful
// decode here is therefore no proof that a text is well formed.
QByteArray fromBase64Url(QByteArrayView text) {
    return QByteArray::fromBase64(text.toByteArray(), QByteArray::Base64UrlEncoding);
}

// The box's JSON, for tests that edit a field and seal the result back up.
Json boxJson(const QString &box) {
    // The parse result is dereferenced unchecked, so this is for boxes known to hold valid JSON.
    return *quenvo::json::parse(fromBase64Url(box.toLatin1()));
}

// The inverse of boxJson. Json keeps its members in the order written, so an edited box differs
// from its source just where it was edited.
QString boxText(const Json &json) {
    return QString::fromLatin1(base64Url(quenvo::json::dump(json)));
}

// Needs the member to be present and to be a string; otherwise the JSON library throws.
QByteArray bytesOf(const Json &json, const char *key) {
    return fromBase64Url(QByteArray::fromStdString(json.at(key).get<std::string>()));
}

// Encodes properly, so a row that changes length or bits is refused for that change and not for
// bad Base64.
void setBytes(Json &json, const char *key, const QByteArray &bytes) {
    json[key] = base64Url(bytes).toStdString();
}

namespace independent = quenvo::test::independent;

} // namespace

class TestSealedBox : public QObject {
    Q_OBJECT

    // Sealed once by the code under test: the starting point of every edited box.
    QString _box;
    // The parsed form of _box. Tests copy it before editing, since a change made here would leak
    // into later ones.
    Json _json;

private Q_SLOTS:
    void initTestCase() {
        _box = runTask(quenvo::sealWithPassword(plaintext, password, backup));
        _json = boxJson(_box);
    }

    void argon2idRfc9106() {
        // The braces hold 32 KiB of memory, 3 passes, 4 lanes and a 32-byte tag. The last two
        // arguments are the secret and the associated data, which the calls of _deriveKey below do
        // not pass.
        const QByteArray tag =
            quenvo::crypto::argon2id(QByteArray(32, '\x01'), QByteArray(16, '\x02'), {32, 3, 4, 32},
                                     QByteArray(8, '\x03'), QByteArray(12, '\x04'));
        QCOMPARE(tag.toHex(),
                 "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"_ba);
    }

    // McGrew and Viega, "The Galois/Counter Mode of Operation", AES-256 test cases 13-16.
    void aesGcmVectors_data() {
        // The columns hold hex text that the test decodes, so two characters stand for one byte:
        // 64 for a 32-byte key, 24 for a 12-byte nonce.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("nonce");
        QTest::addColumn<QByteArray>("associatedData");
        QTest::addColumn<QByteArray>("plaintext");
        QTest::addColumn<QByteArray>("ciphertext");
        QTest::addColumn<QByteArray>("tag");
        const QByteArray zeroKey(64, '0');
        const QByteArray zeroNonce(24, '0');
        const QByteArray key =
            "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308"_ba;
        const QByteArray nonce = "cafebabefacedbaddecaf888"_ba;
        const QByteArray plaintext64 =
            "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
            "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255"_ba;
        const QByteArray ciphertext64 =
            "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
            "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"_ba;
        QTest::newRow("case 13: nothing") << zeroKey << zeroNonce << QByteArray() << QByteArray()
                                          << QByteArray() << "530f8afbc74536b9a963b4f1c4cb738b"_ba;
        QTest::newRow("case 14: one block")
            << zeroKey << zeroNonce << QByteArray() << QByteArray(32, '0')
            << "cea7403d4d606b6e074ec5d3baf39d18"_ba
            << "d0d1c8a799996bf0265b98b5d48ab919"_ba;
        QTest::newRow("case 15: four blocks")
            << key << nonce << QByteArray() << plaintext64 << ciphertext64
            << "b094dac5d93471bdec1a502270e3cc6c"_ba;
        // 120 hex characters are 60 bytes: three blocks of 16 and 12 bytes of a fourth. With the
        // same key and nonce GCM yields the same key stream, so the ciphertext is a prefix of case
        // 15. The tag depends on the whole input and has its own value.
        QTest::newRow("case 16: partial block, associated data")
            << key << nonce << "feedfacedeadbeeffeedfacedeadbeefabaddad2"_ba
            << plaintext64.left(120) << ciphertext64.left(120)
            << "76fc6ece0f4e1768cddf8853bb2d551b"_ba;
    }
    void aesGcmVectors() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, nonce);
        QFETCH(QByteArray, associatedData);
        QFETCH(QByteArray, plaintext);
        QFETCH(QByteArray, ciphertext);
        QFETCH(QByteArray, tag);
        // Inputs are decoded in place, while ciphertext and tag stay hex because they are compared
        // with toHex output.
        key = QByteArray::fromHex(key);
        nonce = QByteArray::fromHex(nonce);
        associatedData = QByteArray::fromHex(associatedData);
        plaintext = QByteArray::fromHex(plaintext);

        const aesGcm::Sealed sealed = aesGcm::encrypt(key, nonce, associatedData, plaintext);
        QCOMPARE(sealed.ciphertext.toHex(), ciphertext);
        QCOMPARE(sealed.tag.toHex(), tag);
        QCOMPARE(aesGcm::decrypt(key, nonce, associatedData, sealed.ciphertext, sealed.tag)
                     .value_or("refused"_ba),
                 plaintext);

        QByteArray forged = sealed.tag;
        // One bit changed in the sixteenth byte, so a comparison that stopped early would let it
        // through.
        forged[15] = char(forged[15] ^ 1);
        QVERIFY(!aesGcm::decrypt(key, nonce, associatedData, sealed.ciphertext, forged));
        // GCM as such allows tags of 12 bytes, but here a correct tag cut to that length has to be
        // refused.
        QVERIFY(
            !aesGcm::decrypt(key, nonce, associatedData, sealed.ciphertext, sealed.tag.left(12)));
    }

    void layout() {
        // Since decoding skips foreign characters, encoding the result again and comparing is what
        // shows that the box holds nothing but Base64url with regular padding.
        QCOMPARE(QString::fromLatin1(base64Url(fromBase64Url(_box.toLatin1()))), _box);
        QVERIFY(_box.endsWith(u'=') || _box.size() % 4 == 0);
        const QByteArray json = fromBase64Url(_box.toLatin1());
        QVERIFY2(json.startsWith(layoutStart), json.constData());
        QStringList keys;
        for (const auto &item : _json.items())
            keys << QString::fromStdString(item.key());
        // Pins the order of writing. Readers go by name, as the row with reversed keys below
        // shows.
        QCOMPARE(keys, (QStringList{u"v"_s, u"p"_s, u"kdf"_s, u"m"_s, u"t"_s, u"s"_s, u"n"_s,
                                    u"c"_s, u"mac"_s}));
        // Padded Base64 turns 16 bytes into 24 characters and 12 bytes into 16, which fits a
        // 16-byte salt and tag and a 12-byte nonce.
        QCOMPARE(_json.at("s").get<std::string>().size(), 24u);
        QCOMPARE(_json.at("n").get<std::string>().size(), 16u);
        QCOMPARE(_json.at("mac").get<std::string>().size(), 24u);
        // GCM adds no padding and the tag is stored apart in mac, so c is exactly as long as the
        // plaintext.
        QCOMPARE(bytesOf(_json, "c").size(), plaintext.size());

        // New salt and nonce every time.
        const Json again = boxJson(runTask(quenvo::sealWithPassword(plaintext, password, backup)));
        // GCM must not use one key and nonce pair for two messages. Plaintext, password and
        // purpose are the same here, so a difference has to come from fresh values.
        QVERIFY(again.at("s") != _json.at("s"));
        QVERIFY(again.at("n") != _json.at("n"));
    }

    void roundTrip_data() {
        QTest::addColumn<QByteArray>("plaintext");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("padding");
        QTest::newRow("empty plaintext") << QByteArray() << password << QString();
        // This level accepts an empty password; the ten-character minimum is applied above it, by
        // sealBackup.
        QTest::newRow("empty password") << plaintext << QString() << QString();
        // The padding is put on both ends of the box and must be ignored there. White space within
        // the text is refused, as a row of refusedWithoutDerivation shows.
        QTest::newRow("white space around the text") << plaintext << password << u" \t\r\n"_s;
        // The size is given because the data starts with a zero byte, where the constructor would
        // otherwise stop reading.
        QTest::newRow("binary plaintext")
            << QByteArray("\x00\xff\x80 ", 4) << password << QString();
    }
    void roundTrip() {
        // The fetched plaintext and password hide the constants of the same names, so the body
        // works on the row's values.
        QFETCH(QByteArray, plaintext);
        QFETCH(QString, password);
        QFETCH(QString, padding);
        const QString box = runTask(quenvo::sealWithPassword(plaintext, password, transfer));
        // An empty plaintext still writes the member c, as an empty string.
        if (plaintext.isEmpty()) QCOMPARE(boxJson(box).at("c").get<std::string>(), "");
        QCOMPARE(runTask(quenvo::openWithPassword(padding + box + padding, password, transfer)),
                 plaintext);
    }

    // Readers look keys up by name: any JSON form of the same object opens, also where the
    // ciphertext is not where or how this system writes it.
    void opensEveryJsonFormOfTheBox_data() {
        QTest::addColumn<QByteArray>("json");
        const QByteArray compact = quenvo::json::dump(_json);
        const std::string c = _json.at("c").get<std::string>();
        QTest::newRow("as written") << compact;
        QTest::newRow("white space between tokens") << QByteArray::fromStdString(_json.dump(2));
        std::string reversedText = "{";
        // Writes the object by hand from the last member to the first, so c comes before the nonce
        // and salt needed to decrypt it. The comma is left out while the text holds just the
        // opening brace.
        for (auto it = _json.rbegin(); it != _json.rend(); ++it)
            reversedText +=
                (reversedText.size() > 1 ? "," : "") + Json(it.key()).dump() + ":" + it->dump();
        QTest::newRow("keys in reverse") << QByteArray::fromStdString(reversedText + "}");
        QTest::newRow("key c escaped") << QByteArray(compact).replace("\"c\":", "\"\\u0063\":");
        QTest::newRow("a character of c escaped")
            << QByteArray(compact).replace("\"c\":\"" + QByteArray::fromStdString(c.substr(0, 1)),
                                           "\"c\":\"\\u00" + QByteArray::number(int(c[0]), 16));
        // The unknown member x holds a nested c in front of the real one. A reader has to take the
        // member of the outer object and pass over x.
        QTest::newRow("unknown members around c")
            << QByteArray(compact).replace("\"c\":", "\"x\":[1,{\"c\":\"AAAA\"}],\"c\":");
    }
    void opensEveryJsonFormOfTheBox() {
        QFETCH(QByteArray, json);
        // That these forms open also shows that authentication does not cover the JSON text
        // itself, or a change in spacing or order would break it.
        QCOMPARE(runTask(quenvo::openWithPassword(QString::fromLatin1(base64Url(json)), password,
                                                  backup)),
                 plaintext);
    }

    // Parameter rows cover the bounds at their smallest and, as far as is cheap, largest.
    void opensBoxesOfAnotherImplementation_data() {
        QTest::addColumn<QByteArray>("plaintext");
        QTest::addColumn<QString>("password");
        QTest::addColumn<qint64>("memoryKiB");
        QTest::addColumn<qint64>("passes");
        QTest::newRow("written parameters") << plaintext << password << qint64(19456) << qint64(2);
        // Outer spaces, Polish letters and an emoji: if one side trimmed or altered the password,
        // the keys would differ.
        QTest::newRow("password taken as given")
            << plaintext << u" Zażółć gęślą jaźń 😀 "_s << qint64(19456) << qint64(2);
        QTest::newRow("empty plaintext and password")
            << QByteArray() << QString() << qint64(19456) << qint64(2);
        QTest::newRow("m 8, t 1") << plaintext << password << qint64(8) << qint64(1);
        QTest::newRow("m 8, t 10") << plaintext << password << qint64(8) << qint64(10);
        // 262144 KiB is 256 MiB, which the derivation really uses, so the machine running this
        // needs that much free. One pass keeps the time down; bounds covers the same memory with
        // ten passes without deriving.
        QTest::newRow("m 262144, t 1") << plaintext << password << qint64(262144) << qint64(1);
    }
    void opensBoxesOfAnotherImplementation() {
        QFETCH(QByteArray, plaintext);
        QFETCH(QString, password);
        QFETCH(qint64, memoryKiB);
        QFETCH(qint64, passes);
        // Memory and passes vary by row, so opening has to take them from the box and not assume
        // the values it writes itself.
        const QString box = independent::seal(plaintext, password, backup, memoryKiB, passes);
        QCOMPARE(runTask(quenvo::openWithPassword(box, password, backup)), plaintext);
    }

    void anotherImplementationOpensSealedBoxes() {
        const QString unusual = u" Zażółć gęślą jaźń 😀 "_s;
        const QString box = runTask(quenvo::sealWithPassword(plaintext, unusual, transfer));
        QCOMPARE(independent::open(box, unusual, transfer).value_or("refused"_ba), plaintext);
        QCOMPARE(independent::open(_box, password, backup).value_or("refused"_ba), plaintext);
        // A refusal here shows that the independent reader does verify what it opens, which gives
        // its two successes above their weight.
        QVERIFY(!independent::open(_box, password + u'x', backup));
    }

    // Each row edits the box so that it must be refused before the slow step.
    void refusedWithoutDerivation_data() {
        // The rows follow the order of the checks: encoding and JSON, version and kdf, purpose, m
        // and t as integers, their bounds, then s, n, c and mac. Rows with several faults pin
        // which check speaks first.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("message");
        const QString badFormat = u"Nieprawidłowy format danych"_s;
        const QString badVersion = u"Nieobsługiwana wersja formatu"_s;
        const QString otherKind = u"To nie jest plik tego typu"_s;
        const QString badParameters = u"Nieprawidłowe parametry szyfrowania"_s;
        const auto edited = [this](const std::function<void(Json &)> &edit) {
            Json json = _json;
            edit(json);
            return boxText(json);
        };
        const auto encoded = [](const QByteArray &bytes) {
            return QString::fromLatin1(base64Url(bytes));
        };

        QTest::newRow("plain text") << u"to nie jest zapieczętowane"_s << badFormat;
        // Base64url writes - and _ where the standard alphabet has + and /.
        QTest::newRow("standard Base64 alphabet") << u"+/8="_s << badFormat;
        QString digits = _box;
        digits.remove(u'=');
        // Unpadded Base64 cannot have a length of 4k + 1, as one leftover character carries 6
        // bits, less than a byte. The formula yields such a length: 10 characters are cut to (2 -
        // 1) * 4 + 1 = 5.
        digits.truncate((digits.size() / 4 - 1) * 4 + 1);
        QTest::newRow("impossible Base64 length") << digits << badFormat;
        QTest::newRow("white space inside") << _box.left(20) + u' ' + _box.mid(20) << badFormat;
        QTest::newRow("not UTF-8") << encoded("{\"v\":\"\xff\"}"_ba) << badFormat;
        QTest::newRow("not JSON") << encoded("v=1"_ba) << badFormat;
        QTest::newRow("JSON array") << encoded("[1,2]"_ba) << badFormat;
        QTest::newRow("JSON text") << encoded("\"v\""_ba) << badFormat;
        QTest::newRow("empty text") << QString() << badFormat;

        // The purpose, m and the salt are wrong too, yet the version message has to win. Checking
        // another member first would report a box of a different format as damaged.
        QTest::newRow("v 2, whatever the rest holds") << edited([](Json &j) {
            j["v"] = 2;
            j["p"] = "x";
            j["m"] = 0;
            j.erase("s");
        }) << badVersion;
        QTest::newRow("v missing") << edited([](Json &j) { j.erase("v"); }) << badVersion;
        QTest::newRow("v as text") << edited([](Json &j) { j["v"] = "1"; }) << badVersion;
        QTest::newRow("kdf scrypt") << edited([](Json &j) { j["kdf"] = "scrypt"; }) << badVersion;
        QTest::newRow("kdf missing") << edited([](Json &j) { j.erase("kdf"); }) << badVersion;
        // The name is compared with case, and a kdf that is not known counts as an unsupported
        // version.
        QTest::newRow("kdf in capitals")
            << edited([](Json &j) { j["kdf"] = "Argon2id"; }) << badVersion;

        QTest::newRow("other purpose") << edited([](Json &j) {
            // The m set here is far out of bounds as well, so the purpose message shows that the
            // purpose is judged before the parameters.
            j["p"] = "quenvo-auth/transfer/v1";
            j["m"] = 1 << 30;
        }) << otherKind;
        QTest::newRow("purpose missing") << edited([](Json &j) { j.erase("p"); }) << otherKind;
        QTest::newRow("purpose with a trailing space")
            << edited([](Json &j) { j["p"] = "quenvo-auth/backup/v1 "; }) << otherKind;

        QTest::newRow("m as text") << edited([](Json &j) { j["m"] = "19456"; }) << badFormat;
        QTest::newRow("m with a fraction")
            << edited([](Json &j) { j["m"] = 19456.5; }) << badFormat;
        // Whole in value but a float by its notation, so it is refused like 19456.5.
        QTest::newRow("m as a float") << edited([](Json &j) { j["m"] = 19456.0; }) << badFormat;
        QTest::newRow("m missing") << edited([](Json &j) { j.erase("m"); }) << badFormat;
        QTest::newRow("t null") << edited([](Json &j) { j["t"] = nullptr; }) << badFormat;
        // 2^63 fits an unsigned 64-bit integer but not a signed one. It is still an integer, so it
        // must be reported as out of bounds and must not turn negative on the way.
        QTest::newRow("m beyond 63 bits")
            << edited([](Json &j) { j["m"] = std::uint64_t(1) << 63; }) << badParameters;
        // Edits the JSON text, because a number beyond 64 bits cannot be put into a Json value as
        // an integer. It replaces what stands between the key's colon and the next comma, so the
        // key needs another member after it.
        const auto withField = [this](const char *key, const char *number) {
            QByteArray json = quenvo::json::dump(_json);
            const QByteArray field = '"' + QByteArray(key) + "\":";
            const qsizetype start = json.indexOf(field) + field.size();
            json.replace(start, json.indexOf(',', start) - start, number);
            return QString::fromLatin1(base64Url(json));
        };
        // Too long for a 64-bit integer, but still written as one: the answer is the bounds
        // message, not the format message given for 19456.0.
        QTest::newRow("m beyond 64 bits")
            << withField("m", "99999999999999999999") << badParameters;
        QTest::newRow("t below -2^63") << withField("t", "-99999999999999999999") << badParameters;
        // The salt is wrong as well, so this message shows that m and t are judged before s is
        // looked at. The test bounds rests on that order.
        QTest::newRow("bounds before fields") << edited([](Json &j) {
            j["m"] = 7;
            j["s"] = 5;
        }) << badParameters;

        QTest::newRow("s as a number") << edited([](Json &j) { j["s"] = 5; }) << badFormat;
        QTest::newRow("s not Base64url") << edited([](Json &j) { j["s"] = "!!!!"; }) << badFormat;
        // The salt must have exactly 16 bytes and the nonce exactly 12, so longer values are
        // refused as well as shorter ones.
        QTest::newRow("s of 15 bytes")
            << edited([](Json &j) { setBytes(j, "s", QByteArray(15, 's')); }) << badFormat;
        QTest::newRow("s of 17 bytes")
            << edited([](Json &j) { setBytes(j, "s", QByteArray(17, 's')); }) << badFormat;
        QTest::newRow("n of 11 bytes")
            << edited([](Json &j) { setBytes(j, "n", QByteArray(11, 'n')); }) << badFormat;
        QTest::newRow("n of 16 bytes")
            << edited([](Json &j) { setBytes(j, "n", QByteArray(16, 'n')); }) << badFormat;
        QTest::newRow("n missing") << edited([](Json &j) { j.erase("n"); }) << badFormat;
        QTest::newRow("c as an array")
            << edited([](Json &j) { j["c"] = Json::array(); }) << badFormat;
        QTest::newRow("c with standard alphabet")
            << edited([](Json &j) { j["c"] = "ab+/"; }) << badFormat;
        // A mac of the wrong length has no row here. It passes these checks and is refused at
        // decryption, as tampered shows.
        QTest::newRow("mac missing") << edited([](Json &j) { j.erase("mac"); }) << badFormat;
        // AAAA is already a full group of four, so no padding may follow it.
        QTest::newRow("mac with bad padding")
            << edited([](Json &j) { j["mac"] = "AAAA="; }) << badFormat;
    }
    void refusedWithoutDerivation() {
        QFETCH(QString, box);
        QFETCH(QString, message);
        // A box names its own memory and passes, so opening must refuse a bad one before spending
        // that work. An unchanged counter shows that it did.
        const quint64 before = sealedBox::derivationsStarted();
        const Outcome outcome = outcomeOf(quenvo::openWithPassword(box, password, backup));
        QCOMPARE(outcome.kind, u"format"_s);
        QCOMPARE(outcome.message, message);
        QCOMPARE(sealedBox::derivationsStarted(), before);
    }

    // A 15-byte salt is refused right after the bounds: getting that refusal shows the
    // bounds passed, without a derivation of up to 256 MiB and 10 passes.
    void bounds_data() {
        // Accepted are m from 8 to 262144 KiB and t from 1 to 10, both ends included. The rows lie
        // on the limits, just beyond them and far outside.
        QTest::addColumn<qint64>("memoryKiB");
        QTest::addColumn<qint64>("passes");
        QTest::addColumn<bool>("inBounds");
        QTest::newRow("m 8, t 1") << qint64(8) << qint64(1) << true;
        QTest::newRow("m 262144, t 10") << qint64(262144) << qint64(10) << true;
        QTest::newRow("m 7") << qint64(7) << qint64(1) << false;
        QTest::newRow("m 262145") << qint64(262145) << qint64(1) << false;
        QTest::newRow("m negative") << qint64(-19456) << qint64(2) << false;
        QTest::newRow("t 0") << qint64(19456) << qint64(0) << false;
        QTest::newRow("t 11") << qint64(19456) << qint64(11) << false;
        QTest::newRow("t huge") << qint64(19456) << (qint64(1) << 40) << false;
    }
    void bounds() {
        QFETCH(qint64, memoryKiB);
        QFETCH(qint64, passes);
        QFETCH(bool, inBounds);
        Json json = _json;
        json["m"] = memoryKiB;
        json["t"] = passes;
        setBytes(json, "s", QByteArray(15, 's'));
        const quint64 before = sealedBox::derivationsStarted();
        const Outcome outcome =
            outcomeOf(quenvo::openWithPassword(boxText(json), password, backup));
        QCOMPARE(outcome.kind, u"format"_s);
        // Both refusals are format errors, so the message is what tells whether the bounds or the
        // salt check gave the answer.
        QCOMPARE(outcome.message, inBounds ? u"Nieprawidłowy format danych"_s
                                           : u"Nieprawidłowe parametry szyfrowania"_s);
        QCOMPARE(sealedBox::derivationsStarted(), before);
    }

    void tampered_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("password");
        const auto edited = [this](const std::function<void(Json &)> &edit) {
            Json json = _json;
            edit(json);
            return boxText(json);
        };
        // Returns an edit that flips the lowest bit of one byte. The length stays the same, so the
        // box passes the checks of form and reaches decryption. The inner lambda copies key and at
        // because it runs after flipByte has returned.
        const auto flipByte = [](const char *key, qsizetype at) {
            return [key, at](Json &json) {
                QByteArray bytes = bytesOf(json, key);
                bytes[at] = char(bytes[at] ^ 0x01);
                setBytes(json, key, bytes);
            };
        };
        QTest::newRow("wrong password") << _box << password + u'!';
        QTest::newRow("empty password") << _box << QString();
        QTest::newRow("password in other case") << _box << password.toUpper();
        QTest::newRow("c, first byte") << edited(flipByte("c", 0)) << password;
        QTest::newRow("c, last byte") << edited(flipByte("c", plaintext.size() - 1)) << password;
        QTest::newRow("n") << edited(flipByte("n", 5)) << password;
        QTest::newRow("mac") << edited(flipByte("mac", 15)) << password;
        QTest::newRow("s") << edited(flipByte("s", 0)) << password;
        // Still within bounds, so the derivation runs and gives another key; the box then fails
        // like one with a wrong password.
        QTest::newRow("m") << edited([](Json &j) { j["m"] = 19448; }) << password;
        QTest::newRow("t") << edited([](Json &j) { j["t"] = 1; }) << password;
        // A short tag counts as a failed decryption, not as a format error.
        QTest::newRow("mac shortened to 12 bytes")
            << edited([](Json &j) { setBytes(j, "mac", bytesOf(j, "mac").left(12)); }) << password;
        QTest::newRow("c shortened")
            << edited([](Json &j) { setBytes(j, "c", bytesOf(j, "c").chopped(1)); }) << password;
        // An empty c is valid in itself, as roundTrip shows, but the tag was made for the longer
        // ciphertext.
        QTest::newRow("c emptied") << edited([](Json &j) { j["c"] = ""; }) << password;

        // Sealed for transfer, relabelled as a backup: it passes the purpose check and must
        // still fail, since the purpose is authenticated.
        Json relabelled = boxJson(runTask(quenvo::sealWithPassword(plaintext, password, transfer)));
        relabelled["p"] = "quenvo-auth/backup/v1";
        QTest::newRow("p edited") << boxText(relabelled) << password;
    }
    void tampered() {
        QFETCH(QString, box);
        QFETCH(QString, password);
        const Outcome outcome = outcomeOf(quenvo::openWithPassword(box, password, backup));
        // A wrong password and altered data give one kind and one message, since a failed tag
        // check cannot tell them apart.
        QCOMPARE(outcome.kind, u"decryption"_s);
        QCOMPARE(outcome.message, u"Nieprawidłowe hasło lub uszkodzone dane"_s);
    }

    // Blocking the thread would hold back a 10 ms timer to at most one late tick per
    // derivation; running on a worker lets it tick on and on meanwhile.
    void derivationLeavesEventLoopRunning() {
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        // The timer and the lambda belong to this thread, so the counter needs no lock, and ticks
        // outlives the timer because it is declared first.
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start();
        int mostTicksDuringOne = 0;
        // Up to ten attempts, ending at the first with three ticks, so that a busy machine does
        // not fail the test by chance. The best single attempt counts, not the sum, as one late
        // tick per blocked derivation would add up to a pass.
        for (int attempt = 0; attempt < 10 && mostTicksDuringOne < 3; ++attempt) {
            const int before = ticks;
            const QByteArray key =
                runTask(quenvo::_deriveKey(password, QByteArray(16, 's'), 65536, 3));
            QCOMPARE(key.size(), 32);
            mostTicksDuringOne = std::max(mostTicksDuringOne, ticks - before);
        }
        QVERIFY2(mostTicksDuringOne >= 3, qPrintable(QString::number(mostTicksDuringOne)));
    }

    void deriveKeyMatchesLibsodium() {
        const QByteArray salt = independent::random(16);
        // Both sides get the same random salt. A mix-up of memory and passes, or of KiB and bytes,
        // on one side would give different keys.
        QCOMPARE(runTask(quenvo::_deriveKey(password, salt, 64, 3)),
                 independent::argon2id(password, salt, 64, 3));
    }
};

// The application object created here supplies the event loop that the timer test and the tasks
// run on.
QTEST_GUILESS_MAIN(TestSealedBox)
#include "test_sealed_box.moc"
