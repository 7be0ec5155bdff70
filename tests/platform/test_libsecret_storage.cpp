// The libsecret backend against a real gnome-keyring-daemon. Run under with-keyring, which
// starts a private session with an unlocked login collection; the test refuses to run
// anywhere else, so that it never writes to the user's own keyring.

#include "platform/secure_storage/linux/libsecret_storage.h"
#include "support/run_task.h"

#include <QCoroFuture>
#include <QTest>

#include <libsecret/secret.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using quenvo::platform::LibsecretStorage;
using quenvo::platform::ProtectedStorageError;
using quenvo::platform::ProtectedStorageFailure;

namespace {

// The value of the "app" attribute. The helpers below that call libsecret directly repeat it as a
// literal, so the two must be changed together.
const QString application = u"quenvo-auth-test"_s;
// Its presence tells that the test runs under with-keyring, and its value is the password
// unlockCollection() hands to the keyring.
const char *const keyringPasswordVariable = "QUENVO_TEST_KEYRING_PASSWORD";

// Turns a future into a plain value: runTask() drives a coroutine that awaits it, and an exception
// in the future is thrown here. The future is a parameter of the lambda, not a capture, because a
// coroutine keeps its parameters in its own frame, while captures would go with the temporary
// lambda.
template<typename T> T await(QFuture<T> future) {
    return quenvo::test::runTask(
        [](QFuture<T> f) -> QCoro::Task<T> { co_return co_await f; }(std::move(future)));
}
// Chosen over the template for futures without a value, which are awaited for completion or for
// their exception.
void await(QFuture<void> future) {
    quenvo::test::runTask([](QFuture<void> f) -> QCoro::Task<> { co_await f; }(std::move(future)));
}

// Throws what a GLib call left in `error`, so that the test fails with its message.
void check(GError *error) {
    if (!error) return;
    // Copied before the error is freed, as the text belongs to it.
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error(message);
}

// The caller owns a reference to the connection and has to drop it. GLib shares one session bus
// connection within the process.
GDBusConnection *sessionBus() {
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    check(error);
    return bus;
}

// Calls the Secret Service and blocks until it replies. Arguments fresh from g_variant_new() are
// floating, so the call takes them over; the reply belongs to the caller, who must unref it. A
// D-Bus error is thrown as an exception.
GVariant *callSecrets(const char *path, const char *interface, const char *method,
                      GVariant *arguments) {
    GError *error = nullptr;
    GDBusConnection *bus = sessionBus();
    GVariant *reply = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, interface,
                                                  method, arguments, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    // Before check(), which may throw and would then leave the reference behind.
    g_object_unref(bus);
    check(error);
    return reply;
}

// Looks the collection up through its alias on each call, so no path has to be fixed in the test.
QByteArray defaultCollection() {
    GVariant *reply = callSecrets("/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                                  "ReadAlias", g_variant_new("(s)", "default"));
    const gchar *path = nullptr;
    // With "&o" the path points into the reply; it is copied into the QByteArray before the reply
    // is released.
    g_variant_get(reply, "(&o)", &path);
    QByteArray result(path);
    g_variant_unref(reply);
    return result;
}

// Asks the service anew on each call, since reads and writes in the tests may have unlocked the
// collection in between.
bool collectionLocked() {
    GVariant *reply =
        callSecrets(defaultCollection().constData(), "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"));
    GVariant *value = nullptr;
    // Properties.Get wraps the value in a variant, so it is unpacked twice. "v" yields a reference
    // of its own, released apart from the reply's.
    g_variant_get(reply, "(v)", &value);
    const bool locked = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return locked;
}

// What the user's screen locker does: the Secret Service's own Lock call.
void lockCollection() {
    const QByteArray path = defaultCollection();
    // "^ao" reads a null-terminated array of C strings, hence the nullptr at the end. The
    // temporary list lives until the end of the whole expression, and g_variant_new() copies the
    // path by then.
    GVariant *reply =
        callSecrets("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
                    g_variant_new("(^ao)", QList<const char *>{path.constData(), nullptr}.data()));
    g_variant_unref(reply);
}

// What the user does at the prompt, which a headless session cannot show: gnome-keyring's own
// unlock with the password, handed over in a plain session on the same connection.
void unlockCollection() {
    const QByteArray password = qgetenv(keyringPasswordVariable);
    // With the algorithm "plain" there is nothing to negotiate, so the input is an empty string.
    // The session path in the reply is needed for the secret below.
    GVariant *session =
        callSecrets("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
                    g_variant_new("(sv)", "plain", g_variant_new_string("")));
    GVariant *output = nullptr;
    const gchar *sessionPath = nullptr;
    // `output` is a new reference, but `sessionPath` points into `session`, which therefore must
    // not be released before the secret has been built from it.
    g_variant_get(session, "(v&o)", &output, &sessionPath);
    // The secret structure of the Secret Service: session, parameters, value, content type. A
    // plain session has no parameters, hence the array of length 0. The password goes as bytes
    // with its length, without a terminator.
    GVariant *secret = g_variant_new(
        "(o@ay@ays)", sessionPath, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.constData(), gsize(password.size()),
                                  1),
        "text/plain");
    // `secret` is still floating and is taken over by the tuple built here, so it needs no unref
    // below.
    GVariant *reply = callSecrets(
        "/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
        "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", defaultCollection().constData(), secret));
    g_variant_unref(reply);
    g_variant_unref(output);
    g_variant_unref(session);
}

// A schema with the attributes the backend uses.
SecretSchema schemaNamed(const char *name) {
    // The empty braces zero the whole structure, so the attribute list ends after the second
    // entry, as libsecret looks for a null name there.
    SecretSchema s{};
    s.name = name;
    // Without flags libsecret compares the schema's name as well as the attributes. That is what
    // keeps items of two schemas apart when their attributes are equal.
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"app", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
}

// An item of another program that happens to use the same attribute names and values.
const SecretSchema &foreignSchema() {
    static const SecretSchema schema = schemaNamed("org.example.OtherProgram");
    return schema;
}

// Uses the same app and key as an entry of the backend under test, so the two differ in the
// schema's name alone. The attributes are variadic pairs closed by a nullptr.
void storeForeign(const char *value) {
    GError *error = nullptr;
    secret_password_store_sync(&foreignSchema(), SECRET_COLLECTION_DEFAULT, "foreign", value,
                               nullptr, &error, "app", "quenvo-auth-test", "key", "accounts.v1",
                               nullptr);
    check(error);
}

// When nothing matches, libsecret returns null without an error. The result is then a null
// QString, which does not equal the text a test expects to find.
QString lookupForeign() {
    GError *error = nullptr;
    gchar *value = secret_password_lookup_sync(&foreignSchema(), nullptr, &error, "app",
                                               "quenvo-auth-test", "key", "accounts.v1", nullptr);
    check(error);
    QString result = QString::fromUtf8(value);
    secret_password_free(value);
    return result;
}

// Gives no key, so items of the foreign schema are matched by their app alone.
void clearForeign() {
    GError *error = nullptr;
    secret_password_clear_sync(&foreignSchema(), nullptr, &error, "app", "quenvo-auth-test",
                               nullptr);
    check(error);
}

// An entry of ours whose bytes are not UTF-8, as another program could leave it.
void storeOursAsBytes(const char *key, const QByteArray &bytes) {
    // The schema name has to equal the backend's, or the backend would not find the entry and
    // would read it as missing.
    static const SecretSchema ours = schemaNamed("pl.quenvo.Auth");
    // A SecretValue carries a length and a content type, so it takes bytes that the string
    // functions of libsecret would not.
    SecretValue *value =
        secret_value_new(bytes.constData(), gssize(bytes.size()), "application/octet-stream");
    GError *error = nullptr;
    // An item with the same attributes is replaced, so this also serves as a writer that
    // overwrites an entry of the backend's without going through it.
    secret_password_store_binary_sync(&ours, SECRET_COLLECTION_DEFAULT, "bytes", value, nullptr,
                                      &error, "app", "quenvo-auth-test", "key", key, nullptr);
    secret_value_unref(value);
    check(error);
}

// Either the read unlocked the collection and found `expected`, or it failed because the
// collection stayed locked; never does it report "no entry" for something that may be there.
template<typename T>
void expectLockedOr(QFuture<std::optional<T>> reading, const std::optional<T> &expected) {
    try {
        const std::optional<T> value = await(std::move(reading));
        QVERIFY2(!collectionLocked(), "a read of a locked collection returned a result");
        QCOMPARE(value, expected);
    } catch (const ProtectedStorageError &error) {
        QCOMPARE(error.failure(), ProtectedStorageFailure::locked);
        // The message is in Polish and has to say that the keyring is locked.
        QVERIFY2(error.message().contains(u"zablokowany"_s), qPrintable(error.message()));
    }
}

} // namespace

// The test functions share one storage object and one keyring. Each starts from an unlocked
// collection without entries of the test's application, which init() sees to.
class TestLibsecretStorage : public QObject {
    Q_OBJECT

    LibsecretStorage storage{application};

private Q_SLOTS:
    // A failure here keeps QTest from running init() and the test functions.
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty(keyringPasswordVariable))
            QFAIL("run this test under tests/platform/with-keyring");
    }
    // Unlocks before deleting, as a test that failed halfway may have left the collection locked.
    void init() {
        if (collectionLocked()) unlockCollection();
        await(storage.deleteAll());
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << u"true"_s;
        QTest::newRow("polish letters") << u"Zażółć gęślą jaźń – ZAŻÓŁĆ GĘŚLĄ JAŹŃ"_s;
        QTest::newRow("accounts with polish names")
            << uR"([{"id":"a1","issuer":"Bank Śląski","name":"łucja@example.pl","secret":"GEZDGNBV"}])"_s;
        // Characters that take two UTF-16 units in a QString and four bytes in UTF-8.
        QTest::newRow("characters outside the basic plane") << u"🔐 klucz 𝄞"_s;
        // An empty value is still an entry: it has to read back as an empty text, not as nullopt.
        QTest::newRow("empty") << QString();
        // 200,000 letters of two UTF-8 bytes each, so 400,000 bytes are stored.
        QTest::newRow("200 kB") << QString(200'000, u'ą');
    }
    void roundTrip() {
        QFETCH(QString, value);
        await(storage.write(u"accounts.v1"_s, value));
        QCOMPARE(await(storage.read(u"accounts.v1"_s)), std::optional<QString>(value));
        // Written again, the entry is replaced, not doubled.
        await(storage.write(u"accounts.v1"_s, value + u"!"_s));
        QCOMPARE(await(storage.read(u"accounts.v1"_s)), std::optional<QString>(value + u"!"_s));
    }

    void aMissingEntryReadsAsNone() {
        QCOMPARE(await(storage.read(u"lock.pin.v1"_s)), std::nullopt);
        // Removing what is not there must succeed quietly; an exception would fail the test here.
        await(storage.remove(u"lock.failures.v1"_s));
    }

    void removeTakesOnlyItsKey() {
        await(storage.write(u"lock.pin.v1"_s, u"{}"_s));
        await(storage.write(u"lock.failures.v1"_s, uR"({"count":1})"_s));
        await(storage.remove(u"lock.failures.v1"_s));
        QCOMPARE(await(storage.read(u"lock.failures.v1"_s)), std::nullopt);
        QCOMPARE(await(storage.read(u"lock.pin.v1"_s)), std::optional<QString>(u"{}"_s));
    }

    // Five operations are issued without waiting for any. Only the last is awaited, and by then
    // the writes and the removal must have finished. The read in the middle must hold "[1,2]": it
    // ran after the second write and before the removal.
    void operationsRunInTheOrderIssued() {
        auto first = storage.write(u"accounts.v1"_s, u"[1]"_s);
        auto second = storage.write(u"accounts.v1"_s, u"[1,2]"_s);
        auto readBack = storage.read(u"accounts.v1"_s);
        auto removing = storage.remove(u"accounts.v1"_s);
        auto readAfterRemove = storage.read(u"accounts.v1"_s);
        QCOMPARE(await(std::move(readAfterRemove)), std::nullopt);
        QVERIFY(first.isFinished() && second.isFinished() && removing.isFinished());
        QCOMPARE(await(std::move(readBack)), std::optional<QString>(u"[1,2]"_s));
    }

    void deleteAllLeavesOtherApplicationsAlone() {
        // The same schema and key under another application name, while storeForeign() below
        // differs by schema. Together they cover both ways in which an item is not ours.
        LibsecretStorage other(u"another-app"_s);
        await(other.write(u"accounts.v1"_s, u"theirs"_s));
        storeForeign("foreign");
        // Same attributes, other application or other schema: not ours to read.
        QCOMPARE(await(storage.read(u"accounts.v1"_s)), std::nullopt);

        // "other.v1" stands for a key beyond the accounts and lock settings; deleteAll() has to
        // take it too.
        for (const QString &key : {u"accounts.v1"_s, u"lock.pin.v1"_s, u"lock.biometrics.v1"_s,
                                   u"lock.autolock.v1"_s, u"lock.failures.v1"_s, u"other.v1"_s})
            await(storage.write(key, u"ours"_s));
        await(storage.deleteAll());
        for (const QString &key : {u"accounts.v1"_s, u"lock.pin.v1"_s, u"lock.biometrics.v1"_s,
                                   u"lock.autolock.v1"_s, u"lock.failures.v1"_s, u"other.v1"_s})
            QCOMPARE(await(storage.read(key)), std::nullopt);

        QCOMPARE(await(other.read(u"accounts.v1"_s)), std::optional<QString>(u"theirs"_s));
        QCOMPARE(lookupForeign(), u"foreign"_s);
        // init() clears only the entries of `application`, so these two would stay in the keyring
        // for the tests that follow.
        await(other.deleteAll());
        clearForeign();
    }

    void aLockedCollectionIsNeverReadAsEmpty() {
        // The revision is kept to compare with what a read returns if it gets the collection
        // unlocked.
        const QByteArray revision = await(storage.writeUtf8(u"accounts.v1"_s, "[\"zapisane\"]"));
        lockCollection();
        QVERIFY(collectionLocked());

        expectLockedOr(storage.read(u"accounts.v1"_s), std::optional(u"[\"zapisane\"]"_s));
        // The call before may have got the collection unlocked; the steps that need a locked one
        // are skipped then.
        if (collectionLocked())
            expectLockedOr(storage.revision(u"accounts.v1"_s), std::optional(revision));
        if (collectionLocked()) {
            // A key that has no entry cannot be told from one hidden by the lock.
            expectLockedOr(storage.read(u"lock.pin.v1"_s), std::optional<QString>());
            expectLockedOr(storage.revision(u"lock.pin.v1"_s), std::optional<QByteArray>());
            // For a write the same two outcomes hold: it succeeds with the collection unlocked, or
            // it fails as locked. A success while still locked would mean the text went nowhere.
            try {
                await(storage.write(u"accounts.v1"_s, u"[]"_s));
                QVERIFY(!collectionLocked());
            } catch (const ProtectedStorageError &error) {
                QCOMPARE(error.failure(), ProtectedStorageFailure::locked);
            }
            unlockCollection();
        }
        // Once unlocked, the entry is there as it was.
        QVERIFY(!collectionLocked());
        QCOMPARE(await(storage.read(u"accounts.v1"_s)),
                 std::optional<QString>(u"[\"zapisane\"]"_s));
    }

    // The revision changes with every write, whoever writes and whatever they write, and is
    // what the write itself returned until then.
    void everyWriteChangesTheRevision_data() {
        // Names who makes the second write: the same object, a second LibsecretStorage for the
        // same application, or libsecret called directly, which leaves no mark of the backend's.
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("the same text again") << u"this"_s << "[1]"_ba;
        QTest::newRow("the same text by another connection") << u"another"_s << "[1]"_ba;
        QTest::newRow("another text by another connection") << u"another"_s << "[1,2]"_ba;
        QTest::newRow("the same text by a program that marks nothing") << u"plain"_s << "[1]"_ba;
        QTest::newRow("another text by a program that marks nothing") << u"plain"_s << "[2]"_ba;
    }
    void everyWriteChangesTheRevision() {
        QFETCH(QString, writer);
        QFETCH(QByteArray, text);
        const QString key = u"accounts.v1"_s;
        // An entry that does not exist has no revision, and that is reported as nullopt, not as an
        // error.
        QCOMPARE(await(storage.revision(key)), std::nullopt);
        const QByteArray first = await(storage.writeUtf8(key, "[1]"_ba));
        // A caller can keep what writeUtf8() returned and compare it later, without reading the
        // revision back after its own write.
        QCOMPARE(await(storage.revision(key)), std::optional(first));

        LibsecretStorage another(application);
        if (writer == u"this"_s) (void)await(storage.writeUtf8(key, text));
        if (writer == u"another"_s) (void)await(another.writeUtf8(key, text));
        if (writer == u"plain"_s) storeOursAsBytes("accounts.v1", text);
        const std::optional<QByteArray> second = await(storage.revision(key));
        QVERIFY(second);
        // Must hold even in the rows where the text is "[1]" both times, so a revision made from
        // the text alone would not do.
        QVERIFY(*second != first);
        // Asked again with nothing written, from either connection: the same.
        QCOMPARE(await(storage.revision(key)), second);
        // Asking must not change the revision, and both objects must see the same one, or a caller
        // would take its own entry for changed.
        QCOMPARE(await(another.revision(key)), second);
        QCOMPARE(await(storage.read(key)), std::optional(QString::fromUtf8(text)));

        await(storage.remove(key));
        QCOMPARE(await(storage.revision(key)), std::nullopt);
    }

    // Told apart from a failing store: the lock service takes such a setting as unset.
    void aValueThatIsNotUtf8IsUnreadable() {
        // The byte 0xff occurs nowhere in UTF-8. The escape ends before the "u", which is no
        // hexadecimal digit, so five bytes are stored: t, r, 0xff, u, e.
        storeOursAsBytes("lock.biometrics.v1", "tr\xffue"_ba);
        try {
            (void)await(storage.read(u"lock.biometrics.v1"_s));
            QFAIL("bytes that are not UTF-8 were read as text");
        } catch (const ProtectedStorageError &error) {
            // Neither `locked` nor a missing entry: callers can tell a damaged value from a store
            // that does not answer.
            QCOMPARE(error.failure(), ProtectedStorageFailure::unreadable);
            QVERIFY2(error.message().contains(u"lock.biometrics.v1"_s),
                     qPrintable(error.message()));
        }
        // Removal has to work without decoding the value, or such an entry could never be got rid
        // of.
        await(storage.remove(u"lock.biometrics.v1"_s));
    }

    // init() clears before each test, so the entries of the last one are left to this.
    void cleanupTestCase() { await(storage.deleteAll()); }
};

QTEST_GUILESS_MAIN(TestLibsecretStorage)
#include "test_libsecret_storage.moc"
