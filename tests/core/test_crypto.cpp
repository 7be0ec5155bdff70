/*
 * Checks HMAC against published vectors, and the random, comparison and wiping helpers by their
 * properties, such as size, equality and content. hmacVectors_data feeds hmacVectors one row per
 * algorithm and case; the other slots stand alone and need no order.
 */
#include "core/crypto.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quenvo::HashAlgorithm;
namespace crypto = quenvo::crypto;

// QTest keeps column values by meta-type, so the enum must be declared as one before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(HashAlgorithm)

class TestCrypto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // RFC 2202 (SHA-1) and RFC 4231 (SHA-2) test cases 1, 2 and 6 (a key longer than a block).
    void hmacVectors_data() {
        QTest::addColumn<HashAlgorithm>("algorithm");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("digest");
        const QByteArray key1(20, '\x0b');
        // 131 bytes exceed the block of both SHA-256 (64) and SHA-512 (128), so HMAC has to hash
        // the key first.
        const QByteArray longKey(131, '\xaa');
        const QByteArray longMessage = "Test Using Larger Than Block-Size Key - Hash Key First"_ba;
        QTest::newRow("sha1 case 1") << HashAlgorithm::sha1 << key1 << "Hi There"_ba
                                     << "b617318655057264e28bc0b6fb378c8ef146be00"_ba;
        QTest::newRow("sha1 case 2") << HashAlgorithm::sha1 << "Jefe"_ba
                                     << "what do ya want for nothing?"_ba
                                     << "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"_ba;
        QTest::newRow("sha256 case 1")
            << HashAlgorithm::sha256 << key1 << "Hi There"_ba
            << "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"_ba;
        QTest::newRow("sha256 case 2")
            << HashAlgorithm::sha256 << "Jefe"_ba
            << "what do ya want for nothing?"_ba
            << "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"_ba;
        QTest::newRow("sha256 case 6")
            << HashAlgorithm::sha256 << longKey << longMessage
            << "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"_ba;
        QTest::newRow("sha512 case 1")
            << HashAlgorithm::sha512 << key1 << "Hi There"_ba
            << "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
               "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"_ba;
        QTest::newRow("sha512 case 6")
            << HashAlgorithm::sha512 << longKey << longMessage
            << "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
               "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"_ba;
    }
    void hmacVectors() {
        QFETCH(HashAlgorithm, algorithm);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, digest);
        // The expected digests are written in lower-case hex, the form toHex() produces.
        QCOMPARE(crypto::hmac(algorithm, key, message).toHex(), digest);
        // Two hex digits stand for one byte: the 40 digits of a SHA-1 row mean a digest size of
        // 20.
        QCOMPARE(crypto::digestSize(algorithm), digest.size() / 2);
    }

    // The per-thread context is re-keyed on every call: keys must not leak into each other.
    void alternatingKeysAndAlgorithms() {
        const QByteArray a = crypto::hmac(HashAlgorithm::sha1, "a"_ba, "m"_ba);
        const QByteArray b = crypto::hmac(HashAlgorithm::sha1, "b"_ba, "m"_ba);
        // Changes algorithm and key in between; its result does not matter, only that it leaves no
        // trace in the next call.
        crypto::hmac(HashAlgorithm::sha512, "c"_ba, "m"_ba);
        QVERIFY(a != b);
        // The same key and message must give the first digest again, whatever was computed since.
        QCOMPARE(crypto::hmac(HashAlgorithm::sha1, "a"_ba, "m"_ba), a);
        // An empty key is accepted and must still give a full 20-byte SHA-1 digest.
        QCOMPARE(crypto::hmac(HashAlgorithm::sha1, QByteArray(), "m"_ba).size(), 20);
    }

    void randomBytes() {
        QCOMPARE(quenvo::randomBytes(0).size(), 0);
        const QByteArray a = quenvo::randomBytes(32);
        QCOMPARE(a.size(), 32);
        // Two honest draws of 32 bytes coincide with a chance of 1 in 2^256, so a failure here
        // points to the generator, not to bad luck.
        QVERIFY(a != quenvo::randomBytes(32));
    }

    // Covers the edge cases as well: two empty arrays are equal, and a prefix of different length
    // is not.
    void constantTimeEquals() {
        QVERIFY(crypto::constantTimeEquals("abc"_ba, "abc"_ba));
        QVERIFY(crypto::constantTimeEquals(QByteArray(), QByteArray()));
        QVERIFY(!crypto::constantTimeEquals("abc"_ba, "abd"_ba));
        QVERIFY(!crypto::constantTimeEquals("abc"_ba, "ab"_ba));
    }

    void wipe() {
        QByteArray secret = "secret"_ba;
        crypto::wipe(secret);
        // Wiping overwrites the content but keeps the length: six zero bytes remain, not an empty
        // array.
        QCOMPARE(secret, QByteArray(6, '\0'));
    }
};

QTEST_GUILESS_MAIN(TestCrypto)
#include "test_crypto.moc"
