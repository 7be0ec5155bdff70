#include "libsecret_storage.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <atomic>

// The D-Bus path calls tell locked items apart from unlocked ones, which the plain password
// calls hide (a locked item reads as no item).
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <cstring>
#include <memory>

namespace quenvo::platform {

namespace {

using namespace Qt::StringLiterals;
using Failure = ProtectedStorageFailure;

const SecretSchema &schema() {
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = "pl.quenvo.Auth";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"app", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return value;
}

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct UnrefTable {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
struct UnrefValue {
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
struct UnrefVariant {
    void operator()(GVariant *variant) const { g_variant_unref(variant); }
};
struct FreeStrv {
    void operator()(gchar **strings) const { g_strfreev(strings); }
};
struct Free {
    void operator()(gchar *text) const { g_free(text); }
};

using Service = std::unique_ptr<SecretService, Unref>;
using Attributes = std::unique_ptr<GHashTable, UnrefTable>;
using Value = std::unique_ptr<SecretValue, UnrefValue>;
using Variant = std::unique_ptr<GVariant, UnrefVariant>;
using Paths = std::unique_ptr<gchar *, FreeStrv>;
using Text = std::unique_ptr<gchar, Free>;

// The out-parameter of a GLib call, freed when it goes.
class ErrorSlot {
public:
    ErrorSlot() = default;
    Q_DISABLE_COPY_MOVE(ErrorSlot)
    ~ErrorSlot() {
        if (_error) g_error_free(_error);
    }

    GError **out() { return &_error; }
    const GError *get() const { return _error; }
    explicit operator bool() const { return _error != nullptr; }

private:
    GError *_error = nullptr;
};

const QString noBusMessage =
    u"Magazyn haseł systemu jest niedostępny: ta sesja nie ma magistrali D-Bus."_s;
const QString noServiceMessage =
    u"Magazyn haseł systemu jest niedostępny: w sesji nie działa usługa Secret Service "
    u"(org.freedesktop.secrets), na przykład GNOME Keyring lub KWallet."_s;
const QString lockedMessage =
    u"Magazyn haseł systemu jest zablokowany i nie udało się go odblokować. Odblokuj go i "
    u"spróbuj ponownie."_s;

[[noreturn]] void fail(Failure failure, const QString &message) {
    throw ProtectedStorageError(failure, message);
}

bool serviceMissing(const GError *error) {
    if (!error || error->domain != G_DBUS_ERROR) return false;
    switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_FAILED:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void failWith(const ErrorSlot &error) {
    const GError *e = error.get();
    if (e && g_error_matches(e, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        fail(Failure::locked, lockedMessage);
    if (serviceMissing(e)) fail(Failure::unavailable, noServiceMessage);
    QString message = u"Operacja w magazynie haseł systemu nie powiodła się."_s;
    if (e) message += u" "_s + QString::fromUtf8(e->message);
    fail(Failure::failed, message);
}

// Looked up for every operation, so that a keyring started after the application is still
// found; once there is one, libsecret keeps the service object.
Service connectToService() {
    ErrorSlot error;
    // Asked first, so that a session without a bus is told apart from one without a keyring.
    if (GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()))
        g_object_unref(bus);
    else
        fail(Failure::unavailable, noBusMessage);
    SecretService *service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
    if (!service) failWith(error);
    return Service(service);
}

Attributes attributes(const QByteArray &application, const QByteArray *key) {
    // The values are borrowed: the table lives only as long as the call that uses it.
    Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char *>("app"),
                        const_cast<char *>(application.constData()));
    if (key)
        g_hash_table_insert(table.get(), const_cast<char *>("key"),
                            const_cast<char *>(key->constData()));
    return table;
}

// Asked of the service each time: libsecret's cached properties can be stale when another
// client has locked the collection since.
Variant property(SecretService *service, const char *path, const char *interface,
                 const char *name) {
    auto *proxy = G_DBUS_PROXY(service);
    ErrorSlot error;
    const Variant reply(g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy), path,
        "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out()));
    if (!reply) failWith(error);
    GVariant *inner = nullptr;
    g_variant_get(reply.get(), "(v)", &inner);
    return Variant(inner);
}

bool collectionLocked(SecretService *service, const char *path) {
    const Variant locked = property(service, path, "org.freedesktop.Secret.Collection", "Locked");
    // Anything but a plain "unlocked" counts as locked.
    return !g_variant_is_of_type(locked.get(), G_VARIANT_TYPE_BOOLEAN) ||
           g_variant_get_boolean(locked.get());
}

// Asks the service to unlock `paths`; on a desktop it prompts the user. Whether that worked is
// checked by the caller, since a dismissed prompt is no error to libsecret.
void unlock(SecretService *service, const gchar *const *paths) {
    ErrorSlot error;
    gchar **unlocked = nullptr;
    secret_service_unlock_dbus_paths_sync(service, const_cast<const gchar **>(paths), nullptr,
                                          &unlocked, error.out());
    g_strfreev(unlocked);
    if (error && serviceMissing(error.get())) failWith(error);
}

// The default collection is where entries are written. While it is locked its items may not
// be found at all, so a read would see nothing where something is stored. True when it was
// locked and is now unlocked.
bool unlockDefaultCollection(SecretService *service) {
    ErrorSlot error;
    const Text path(
        secret_service_read_alias_dbus_path_sync(service, "default", nullptr, error.out()));
    if (error) failWith(error);
    // No default collection yet: nothing is stored, and the first write creates one.
    if (!path || std::strcmp(path.get(), "/") == 0) return false;
    if (!collectionLocked(service, path.get())) return false;
    const gchar *paths[] = {path.get(), nullptr};
    unlock(service, paths);
    if (collectionLocked(service, path.get())) fail(Failure::locked, lockedMessage);
    return true;
}

struct Found {
    Paths unlocked;
    Paths locked;
};

Found search(SecretService *service, GHashTable *attributes) {
    ErrorSlot error;
    gchar **unlocked = nullptr;
    gchar **locked = nullptr;
    const bool ok = secret_service_search_for_dbus_paths_sync(
        service, &schema(), attributes, nullptr, &unlocked, &locked, error.out());
    Found found{Paths(unlocked), Paths(locked)};
    if (!ok) failWith(error);
    return found;
}

bool empty(const Paths &paths) {
    return !paths || !paths.get()[0];
}

// Every item that matches `attributes`, unlocked; fails when one of them stays locked.
Paths unlockedItems(SecretService *service, GHashTable *attributes) {
    Found found = search(service, attributes);
    if (!empty(found.locked)) {
        unlock(service, found.locked.get());
        found = search(service, attributes);
        if (!empty(found.locked)) fail(Failure::locked, lockedMessage);
    }
    return std::move(found.unlocked);
}

Service open() {
    Service service = connectToService();
    unlockDefaultCollection(service.get());
    return service;
}

void deleteItems(SecretService *service, const Paths &items) {
    if (empty(items)) return;
    for (gchar **item = items.get(); *item; ++item) {
        ErrorSlot error;
        if (!secret_service_delete_item_dbus_path_sync(service, *item, nullptr, error.out()))
            failWith(error);
    }
}

// The items of the entry, unlocked; none only when the collection holding it is unlocked too.
Paths entryItems(SecretService *service, const QByteArray &application, const QByteArray &key) {
    const Attributes match = attributes(application, &key);
    Paths items = unlockedItems(service, match.get());
    // Found unlocked, the entry needs no word about the collection; found nowhere, it may be
    // hidden by a locked collection, and "no entry" is said only of an unlocked one.
    if (empty(items) && unlockDefaultCollection(service))
        items = unlockedItems(service, match.get());
    return items;
}

Value secretOf(SecretService *service, const char *item) {
    ErrorSlot error;
    Value value(secret_service_get_secret_for_dbus_path_sync(service, item, nullptr, error.out()));
    if (!value) failWith(error);
    return value;
}

// Every write labels the item with a fresh random mark, so that the label tells whether the
// entry was written since it was last seen, whoever wrote it and whatever they wrote.
QByteArray labelPrefix(const QByteArray &key) {
    return "Quenvo Auth (" + key + ") #";
}
constexpr qsizetype markLength = 16;

QByteArray labelFor(const QByteArray &key) {
    const quint64 mark = QRandomGenerator::system()->generate64();
    return labelPrefix(key) + QByteArray::number(mark, 16).rightJustified(markLength, '0');
}

bool isMarked(QByteArrayView label, const QByteArray &key) {
    const QByteArray prefix = labelPrefix(key);
    return label.size() == prefix.size() + markLength && label.startsWith(prefix);
}

std::optional<QByteArray> revisionOf(const QByteArray &application, const QByteArray &key) {
    const Service service = connectToService();
    const Paths items = entryItems(service.get(), application, key);
    if (empty(items)) return std::nullopt;
    const char *item = items.get()[0];
    const Variant label = property(service.get(), item, "org.freedesktop.Secret.Item", "Label");
    if (g_variant_is_of_type(label.get(), G_VARIANT_TYPE_STRING)) {
        const QByteArrayView text(g_variant_get_string(label.get(), nullptr));
        if (isMarked(text, key)) return text.toByteArray();
    }
    // Written by something that does not mark its writes: only the value itself tells.
    const Value value = secretOf(service.get(), item);
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    return "sha256:" + QCryptographicHash::hash(QByteArrayView(bytes, qsizetype(length)),
                                                QCryptographicHash::Sha256);
}

std::optional<QString> readEntry(const QByteArray &application, const QByteArray &key) {
    const Service service = connectToService();
    const Paths items = entryItems(service.get(), application, key);
    if (empty(items)) return std::nullopt;

    const Value value = secretOf(service.get(), items.get()[0]);
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes, static_cast<qsizetype>(length)));
    // Replacement characters would change the value without a word.
    if (decoder.hasError())
        fail(Failure::unreadable,
             u"Wpis „%1” w magazynie haseł systemu nie jest poprawnym tekstem UTF-8."_s.arg(
                 QString::fromUtf8(key)));
    return text;
}

// Whether the session's Secret Service has been seen to give a replaced item the label of the
// write; it does not change while the process runs, so it is asked once.
std::atomic<bool> labelsTaken{false};

// The revision that a write labelled `label` left. A provider that kept the old label when the
// item was replaced would leave the mark as it was, and a later write by another window unseen:
// so the label is read back, and when it is not the one written, the answer is a revision that
// matches nothing, and the next change reads the entry itself.
QByteArray confirmedRevision(SecretService *service, const QByteArray &application,
                             const QByteArray &key, const QByteArray &label) {
    if (labelsTaken.load()) return label;
    const Paths items = entryItems(service, application, key);
    if (!empty(items)) {
        const Variant stored =
            property(service, items.get()[0], "org.freedesktop.Secret.Item", "Label");
        if (g_variant_is_of_type(stored.get(), G_VARIANT_TYPE_STRING) &&
            QByteArrayView(g_variant_get_string(stored.get(), nullptr)) == label) {
            labelsTaken.store(true);
            return label;
        }
    }
    return "unconfirmed:" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}

// Returns the entry's revision after the write.
QByteArray writeEntry(const QByteArray &application, const QByteArray &key, QByteArray utf8) {
    const Service service = connectToService();
    const Attributes match = attributes(application, &key);
    // libsecret copies the value into memory of its own that it wipes when done.
    const Value value(
        secret_value_new(utf8.constData(), static_cast<gssize>(utf8.size()), "text/plain"));
    explicit_bzero(utf8.data(), static_cast<size_t>(utf8.size()));
    const QByteArray label = labelFor(key);
    auto store = [&](ErrorSlot &error) {
        return secret_service_store_sync(service.get(), &schema(), match.get(),
                                         SECRET_COLLECTION_DEFAULT, label.constData(), value.get(),
                                         nullptr, error.out());
    };
    // A locked collection refuses the write itself, so its state is asked only then, not
    // before every write.
    ErrorSlot error;
    if (!store(error)) {
        if (!g_error_matches(error.get(), SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) failWith(error);
        unlockDefaultCollection(service.get());
        ErrorSlot again;
        if (!store(again)) failWith(again);
    }
    return confirmedRevision(service.get(), application, key, label);
}

void removeEntries(const QByteArray &application, const QByteArray *key) {
    const Service service = open();
    const Attributes match = attributes(application, key);
    deleteItems(service.get(), unlockedItems(service.get(), match.get()));
    // Erasing must not report success while anything of ours is left.
    const Found left = search(service.get(), match.get());
    if (!empty(left.unlocked) || !empty(left.locked))
        fail(Failure::failed,
             u"Nie udało się usunąć wszystkich wpisów z magazynu haseł systemu."_s);
}

} // namespace

LibsecretStorage::LibsecretStorage(const QString &application)
    : _application(application.toUtf8())
    , _worker(u"quenvo-secret-service"_s) {
    // The connection and its encrypted session are made while the application starts, not by
    // its first read; a failure here is the first operation's to report.
    _worker.run([] {
        try {
            connectToService();
        } catch (const ProtectedStorageError &) {
        }
    });
}

QFuture<std::optional<QString>> LibsecretStorage::read(const QString &key) {
    return _worker.run(
        [application = _application, key = key.toUtf8()] { return readEntry(application, key); });
}

QFuture<void> LibsecretStorage::write(const QString &key, const QString &value) {
    return _worker.run(
        [application = _application, key = key.toUtf8(), utf8 = value.toUtf8()]() mutable {
            writeEntry(application, key, std::exchange(utf8, {}));
        });
}

QFuture<QByteArray> LibsecretStorage::writeUtf8(const QString &key, QByteArray utf8) {
    return _worker.run(
        [application = _application, key = key.toUtf8(), utf8 = std::move(utf8)]() mutable {
            return writeEntry(application, key, std::exchange(utf8, {}));
        });
}

QFuture<std::optional<QByteArray>> LibsecretStorage::revision(const QString &key) {
    return _worker.run(
        [application = _application, key = key.toUtf8()] { return revisionOf(application, key); });
}

QFuture<void> LibsecretStorage::remove(const QString &key) {
    return _worker.run(
        [application = _application, key = key.toUtf8()] { removeEntries(application, &key); });
}

QFuture<void> LibsecretStorage::deleteAll() {
    return _worker.run([application = _application] { removeEntries(application, nullptr); });
}

} // namespace quenvo::platform
