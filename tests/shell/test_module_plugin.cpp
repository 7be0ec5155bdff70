// Loads the application module the way the host does: as the shared plugin from data/,
// with nothing of the module linked into this executable.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

using namespace Qt::StringLiterals;

// Compiles a small QML document against the application's modules and checks one visible result
// from each part of it. A theme colour reaches the root item, the pad carries a state object, and
// the logo works out its own radius. The names given in the QML text are the ones the checks look
// up, so both must change together.
class TestModulePlugin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadsFromDataFolder() {
        QQmlEngine engine;
        // Must come before setData(), which resolves the imports.
        engine.addImportPath(QStringLiteral(QUENVO_DATA_FOLDER));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "import Quenvo.App\n"
                          "import Quenvo.Ui\n"
                          "Item {\n"
                          "    property color primary: Theme.primary\n"
                          "    PinPad { objectName: \"pad\"; title: \"Wpisz PIN\" }\n"
                          "    AppLogo { objectName: \"logo\"; size: 32 }\n"
                          "}\n",
                          QUrl::fromLocalFile(QStringLiteral(QUENVO_DATA_FOLDER "/boot.qml")));
        // Declared after the engine and the component, so it is destroyed before them.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QCOMPARE(root->property("primary").value<QColor>(), QColor(0xFF485D92));
        auto *pad = root->findChild<QQuickItem *>(u"pad"_s);
        QVERIFY(pad);
        QVERIFY(pad->property("padState").value<QObject *>());
        auto *logo = root->findChild<QQuickItem *>(u"logo"_s);
        QVERIFY(logo);
        // The radius follows the size: 0.22 * 32 = 7.04.
        QCOMPARE(logo->property("radius").toDouble(), 0.22 * 32);
    }
};

QTEST_MAIN(TestModulePlugin)
#include "test_module_plugin.moc"
