/*
 * Loads a window from QML and puts screens into it for tests. The constructor registers the
 * module's types and creates the window; after that the functions that show something all go
 * through _push(), which calls a function of the window's root object by name and differs only in
 * the URL and that name. Services have to be provided before the screens that use them are shown.
 * A window or screen that cannot be loaded ends the process with its name or error, so callers
 * need not check for null.
 */
#include "screen_harness.h"

#include "support/run_task.h"

#include <QQmlComponent>
#include <QQmlFileSelector>
#include <QTest>

using namespace Qt::StringLiterals;

// Generated with the module; referencing it keeps the linker from dropping the registration.
void qml_register_types_Quenvo_Ui();

namespace quenvo::test {

ScreenHarness::ScreenHarness() {
    // A static initialiser runs once in a process, however many harnesses the tests create.
    static const bool registered = [] {
        qml_register_types_Quenvo_Ui();
        return true;
    }();
    Q_UNUSED(registered);
    _engine.addImportPath(u"qrc:/qt/qml"_s);
    // As the host's application engine does: Qt's own dialogs pick their style's files so.
    new QQmlFileSelector(&_engine, &_engine);
    QQmlComponent component(&_engine, QUrl(u"qrc:/harness/ScreenWindow.qml"_s),
                            QQmlComponent::PreferSynchronous);
    QObject *root = component.create();
    if (!root) qFatal("%s", qPrintable(component.errorString()));
    _window = qobject_cast<QQuickWindow *>(root);
}

ScreenHarness::~ScreenHarness() {
    // The window is deleted here because members are destroyed only after this body: its items
    // must go while the engine they run on still exists.
    delete _window;
}

WindowUiHost *ScreenHarness::host() const {
    return qvariant_cast<WindowUiHost *>(_window->property("host"));
}

Theme *ScreenHarness::theme() {
    // A QML singleton belongs to one engine, so this is the very theme object that the screens of
    // this harness use.
    return _engine.singletonInstance<Theme *>(qmlTypeId("Quenvo.Ui", 1, 0, "Theme"));
}

bool ScreenHarness::activate() {
    // The focus is asked for only after the window is exposed. Both waits give up after a time,
    // and either one makes the result false.
    if (!QTest::qWaitForWindowExposed(_window)) return false;
    _window->requestActivate();
    return QTest::qWaitForWindowActive(_window);
}

void ScreenHarness::provide(AppServices &services) {
    AppServices::provide(_engine, services);
}

QQuickItem *ScreenHarness::show(Component page, const QVariantMap &properties) {
    return _push(componentUrl(page), properties);
}

QQuickItem *ScreenHarness::pushOnTop(Component page, const QVariantMap &properties) {
    return _push(componentUrl(page), properties, "pushScreen");
}

QQuickItem *ScreenHarness::pushOnTop(const QUrl &url, const QVariantMap &properties) {
    return _push(url, properties, "pushScreen");
}

QQuickItem *ScreenHarness::showPad(const QVariantMap &properties) {
    return _push(QUrl(u"qrc:/harness/PadPreview.qml"_s), properties);
}

QQuickItem *ScreenHarness::_push(const QUrl &url, const QVariantMap &properties,
                                 const char *function) {
    // A function written in QML without types takes and returns QVariant, so the arguments and the
    // result are passed as such. If the call fails, the item stays empty and the cast below gives
    // null.
    QVariant item;
    QMetaObject::invokeMethod(_window, function, Q_RETURN_ARG(QVariant, item), Q_ARG(QVariant, url),
                              Q_ARG(QVariant, properties));
    auto *shown = qvariant_cast<QQuickItem *>(item);
    if (!shown) qFatal("cannot show %s", qPrintable(url.toString()));
    return shown;
}

void addSampleAccounts(FakeServices &services) {
    const QByteArray secret = QByteArrayLiteral("12345678901234567890");
    struct Sample {
        QString issuer;
        QString name;
        OtpType type;
        qint64 digits;
    };
    // The samples cover the layouts a list has to cope with: no issuer, no name, letters outside
    // ASCII, an emoji, both code types, and 6, 7 and 8 digits.
    const QList<Sample> samples{
        {u"GitHub"_s, u"jan.kowalski"_s, OtpType::totp, 6},
        {u"Google"_s, u"jan.kowalski@example.pl"_s, OtpType::totp, 6},
        {u"Microsoft 365"_s, u"jan@firma.example"_s, OtpType::totp, 8},
        {u"Bank Spółdzielczy"_s, u"Jan Kowalski"_s, OtpType::hotp, 6},
        {QString(), u"serwer-kopii"_s, OtpType::totp, 7},
        {u"🎮 Discord"_s, QString(), OtpType::totp, 6},
    };
    // Fixed identifiers: a random one now and then holds a run of digits that the log scan
    // takes for one of the tests' PINs.
    int number = 0;
    // Each add runs to its end before the next begins, with identifiers from preview-1 to
    // preview-6.
    for (const Sample &sample : samples) {
        OtpAccount account(u"preview-%1"_s.arg(++number), sample.issuer, sample.name, secret,
                           sample.type, OtpAlgorithm::sha1, sample.digits, 30, 0);
        runTask(services.repository.add(std::move(account)));
    }
}

} // namespace quenvo::test
