// Every page, dialog and sheet named in the registry loads from its file and comes up in a
// window like the shell's without a warning; a page's state finds the services provided to
// the engine and the host of its window.
#include "framework/components.h"
#include "framework/screen_state.h"
#include "framework/ui_setup.h"
#include "screen_harness.h"

#include <QGuiApplication>
#include <QMetaEnum>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::Component;
using quenvo::test::FakeServices;
using quenvo::test::ScreenHarness;

class TestComponents : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServices> _services;
    std::unique_ptr<ScreenHarness> _harness;

private Q_SLOTS:
    void initTestCase() { quenvo::ui::prepareApplication(*qGuiApp); }
    void init() {
        _services = std::make_unique<FakeServices>(FakeServices::Start::unlocked);
        _services->loadAccounts();
        _harness = std::make_unique<ScreenHarness>();
        _harness->provide(*_services->services);
        QVERIFY(_harness->activate());
    }
    void cleanup() {
        _harness.reset();
        _services.reset();
    }
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    void loads_data() {
        QTest::addColumn<Component>("component");
        const QMetaEnum components = QMetaEnum::fromType<Component>();
        for (int i = 0; i < components.keyCount(); ++i)
            QTest::newRow(components.key(i)) << Component(components.value(i));
    }
    void loads() {
        QFETCH(Component, component);
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        QQuickWindow *window = _harness->window();
        QQmlComponent file(&_harness->engine(), quenvo::componentUrl(component),
                           QQmlComponent::PreferSynchronous);
        QVERIFY2(file.isReady(), qPrintable(file.errorString()));

        // Placed as the host places it: a page in the window, a popup over its content, the
        // file dialog on the window.
        std::unique_ptr<QObject> shown(file.beginCreate(_harness->engine().rootContext()));
        QVERIFY2(shown, qPrintable(file.errorString()));
        auto *page = qobject_cast<QQuickItem *>(shown.get());
        if (page) {
            page->setParentItem(window->contentItem());
        } else if (shown->metaObject()->indexOfProperty("parentWindow") >= 0) {
            shown->setProperty("parentWindow", QVariant::fromValue<QWindow *>(window));
        } else {
            shown->setProperty("parent", QVariant::fromValue(window->contentItem()));
        }
        file.completeCreate();
        QVERIFY2(!file.isError(), qPrintable(file.errorString()));

        auto *state = page ? page->property("screenState").value<quenvo::ScreenState *>() : nullptr;
        if (state) {
            QCOMPARE(&state->services(), _services->services.get());
            QCOMPARE(state->host(), _harness->host());
        }
    }
};

QTEST_MAIN(TestComponents)
#include "test_component_registry.moc"
