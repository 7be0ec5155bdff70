// The words Qt itself puts on the controls a user meets read Polish once the application is
// prepared: the file dialogs' labels and buttons (Qt's own dialog, and GTK's, whose buttons Qt
// names), and the actions screen readers announce. Where Qt's Polish catalogue has no
// translation, the application supplies one.
#include "framework/ui_setup.h"

#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;

class TestQtTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        quenvo::ui::prepareLanguageAndFonts(*qobject_cast<QGuiApplication *>(qApp));
    }

    void polish_data() {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("polish");
        // Qt's own file dialog (Qt Quick Dialogs), for a bare X session.
        QTest::newRow("file dialog: name label") << "FileDialog"_ba
                                                 << "File name"_ba << u"Nazwa pliku"_s;
        QTest::newRow("file dialog: filter label") << "FileDialog"_ba
                                                   << "Filter"_ba << u"Filtr"_s;
        QTest::newRow("file dialog: open") << "QPlatformTheme"_ba
                                           << "Open"_ba << u"Otwórz"_s;
        QTest::newRow("file dialog: cancel") << "QPlatformTheme"_ba
                                             << "Cancel"_ba << u"Anuluj"_s;
        // GTK's dialog, whose cancel button Qt's GTK theme names.
        QTest::newRow("GTK dialog: cancel") << "QGnomeTheme"_ba
                                            << "&Cancel"_ba << u"&Anuluj"_s;
        // What screen readers announce for buttons, switches and fields.
        QTest::newRow("screen reader: press") << "QAccessibleActionInterface"_ba
                                              << "Press"_ba << u"Wciśnij"_s;
        QTest::newRow("screen reader: toggle") << "QAccessibleActionInterface"_ba
                                               << "Toggle"_ba << u"Przełącz"_s;
        QTest::newRow("screen reader: focus") << "QAccessibleActionInterface"_ba
                                              << "SetFocus"_ba << u"Ustaw fokus"_s;
    }
    void polish() {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(QString, polish);
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData()), polish);
    }

    // The catalogue that fills in for Qt's answers nothing else, so Qt's own stay in force.
    void leavesOtherTextsToQt() {
        QCOMPARE(QCoreApplication::translate("FileDialog", "Show Details..."),
                 u"Show Details..."_s);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Close"), u"Zamknij"_s);
    }
};

QTEST_MAIN(TestQtTexts)
#include "test_qt_texts.moc"
