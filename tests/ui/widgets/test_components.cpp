// The shared pieces of the screens (dialog, sheet, screen page, buttons) on their own, in a
// window like the shell's.
#include "framework/ui_setup.h"
#include "screen_harness.h"
#include "view_helpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::ScreenContext;
using quenvo::test::accessibleName;
using quenvo::test::click;
using quenvo::test::findInWindow;
using quenvo::test::isShown;
using quenvo::test::ScreenHarness;

namespace {

// What a flow that the test started has answered, once it has.
struct Answer {
    // Kept apart from the value because an empty value is an answer too: it is what a dismissed
    // dialog gives. Tests wait for this flag and only then read the value.
    bool done = false;
    std::optional<QVariant> value;
};

// Shared with the flow, which may outlive a test that failed half way.
QCoro::Task<> keep(QCoro::Task<std::optional<QVariant>> task, std::shared_ptr<Answer> answer) {
    // The value is stored before the flag is set, so whoever sees `done` also sees the final
    // answer. The coroutine holds its own shared_ptr, so the Answer lives as long as the flow
    // needs it.
    answer->value = co_await std::move(task);
    answer->done = true;
}

// The same for a yes-or-no question. A refusal is stored as QVariant(false), so here the value is
// never empty once `done` is set.
QCoro::Task<> keepConfirmed(QCoro::Task<bool> task, std::shared_ptr<Answer> answer) {
    answer->value = QVariant(co_await std::move(task));
    answer->done = true;
}

using Presentation = quenvo::UiHost::Presentation;

// For the product's own QML files: "add/PasteLinkDialog.qml" becomes
// "qrc:/qt/qml/Quenvo/Ui/add/PasteLinkDialog.qml".
QUrl moduleFile(const QString &path) {
    return QUrl(u"qrc:/qt/qml/Quenvo/Ui/"_s + path);
}

// For the small QML files that exist for these tests, with known object names and counters.
QUrl probe(const QString &name) {
    return QUrl(u"qrc:/probes/"_s + name);
}

// Sends a press and a release per character. toLatin1() gives 0 for a character outside Latin-1,
// so pass only text within it.
void typeText(QQuickWindow *window, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Scene coordinates let items with different parents be compared, such as a button and the
// dialog's box. A missing item gives an empty rectangle.
QRectF sceneRect(QQuickItem *item) {
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

} // namespace

// Most tests open a piece through the host, send key and mouse events to the window and read the
// outcome from an Answer that keep() or keepConfirmed() fills in; screenPage() pushes a screen and
// reads its counters. A new window is made for each test.
class TestComponents : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenHarness> _harness;
    // A plain QObject that takes the place of a screen in the ScreenContext given to confirm().
    std::unique_ptr<QObject> _screen;

    QQuickWindow *window() { return _harness->window(); }
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }
    ScreenContext context() { return ScreenContext(_screen.get(), _harness->host()); }
    // Searches the host's QObject children and not the item tree: a popup is not an item, so
    // item() cannot return it, though it does find the items inside.
    QObject *shown(const QString &name) { return _harness->host()->findChild<QObject *>(name); }

private Q_SLOTS:
    void initTestCase() { quenvo::ui::prepareApplication(*qGuiApp); }
    void init() {
        _harness = std::make_unique<ScreenHarness>();
        _screen = std::make_unique<QObject>();
        _harness->showPad();
        // Waits until the window is really on screen, since the tests start sending input to it at
        // once.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    void cleanup() {
        // The reverse of the order in init(): the screen object goes while the host it was used
        // with still exists.
        _screen.reset();
        _harness.reset();
    }

    // Keys typed the moment the dialog appears reach its field; the buttons sit on one line
    // 24 px in from the dialog's edges; the filled button answers, Escape answers nothing.
    void dialog() {
        auto answer = std::make_shared<Answer>();
        auto flow =
            keep(_harness->host()->openFile(Presentation::dialog, probe(u"ProbeDialog.qml"_s), {}),
                 answer);
        // A plain check without waiting: opening the dialog runs at once up to the point where it
        // waits for an answer, so the title must already be there.
        QVERIFY(isShown(item(u"dialogTitle"_s)));
        typeText(window(), u"otpauth://"_s);
        // Checked before the wait for "opened" on purpose. Waiting first would hide a loss of keys
        // typed during the opening transition.
        QCOMPARE(item(u"probeField"_s)->property("text").toString(), u"otpauth://"_s);

        QObject *popup = shown(u"probeDialog"_s);
        // The geometry below is compared exactly, so the transition has to be over first.
        QTRY_VERIFY(popup->property("opened").toBool());
        QCOMPARE(item(u"dialogTitle"_s)->property("text").toString(), u"Próbny dialog"_s);
        // The background is the dialog's visible box, so the distances to the edges are measured
        // from it.
        auto *box = qvariant_cast<QQuickItem *>(popup->property("background"));
        const QRectF frame = sceneRect(box);
        const QRectF cancel = sceneRect(item(u"cancelButton"_s));
        const QRectF confirm = sceneRect(item(u"confirmButton"_s));
        QCOMPARE(cancel.top(), confirm.top());
        QCOMPARE(cancel.bottom(), confirm.bottom());
        QCOMPARE(confirm.height(), 40.0);
        QVERIFY(cancel.right() < confirm.left());
        QCOMPARE(frame.right() - confirm.right(), 24.0);
        QCOMPARE(frame.bottom() - confirm.bottom(), 24.0);
        QCOMPARE(box->property("radius").toReal(), 28.0);

        click(window(), item(u"confirmButton"_s));
        QTRY_VERIFY(answer->done);
        // The confirming button answers with the content of the field, so the text has gone all
        // the way from the keys to the caller.
        QCOMPARE(answer->value, std::optional<QVariant>(u"otpauth://"_s));

        auto dismissed = std::make_shared<Answer>();
        auto again =
            keep(_harness->host()->openFile(Presentation::dialog, probe(u"ProbeDialog.qml"_s), {}),
                 dismissed);
        // Something is typed first to show that Escape discards it: the answer is empty and not
        // "x".
        typeText(window(), u"x"_s);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(dismissed->done);
        QCOMPARE(dismissed->value, std::nullopt);
    }

    // Keys pressed the moment a question appears, before its opening transition has ended,
    // answer it: Tab moves from "Anuluj" to the confirming button, Enter presses that.
    void questionTakesEnterAtOnce() {
        auto answer = std::make_shared<Answer>();
        auto flow = keepConfirmed(quenvo::confirm(context(), {.title = u"Usunąć?"_s,
                                                              .text = u"Na pewno?"_s,
                                                              .cancelText = u"Anuluj"_s,
                                                              .confirmText = u"Usuń"_s,
                                                              .destructive = true}),
                                  answer);
        QVERIFY(isShown(item(u"dialogTitle"_s)));
        // Proves that the keys below really are sent during the transition. If the dialog were
        // already open here, the test would say nothing about early keys.
        QVERIFY(!shown(u"confirmDialog"_s)->property("opened").toBool());
        QTest::keyClick(window(), Qt::Key_Tab);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, std::optional<QVariant>(true));
    }

    // The product's dialogs: what is typed or pasted the moment the dialog appears, before its
    // opening transition has ended, lands in the first field.
    void fieldTakesKeysAtOnce_data() {
        // Qt Test runs fieldTakesKeysAtOnce() once for each row added here. QFETCH finds the
        // columns by name, so names and types must match on both sides.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const QString link = u"otpauth://totp/X?secret=JBFHX9CSUMMI2IFV"_s;
        QTest::newRow("paste dialog, typed") << u"add/PasteLinkDialog.qml"_s << QVariantMap()
                                             << u"linkField"_s << false << link << link;
        // A space is typed after pasting, so the link followed by a space is expected: the field
        // must keep the focus and leave the cursor behind the pasted text.
        QTest::newRow("paste dialog, Ctrl+V") << u"add/PasteLinkDialog.qml"_s << QVariantMap()
                                              << u"linkField"_s << true << u" "_s << link + u" "_s;
        // The field starts with "Git" and "Hub" is typed, giving "GitHub". This holds only if the
        // cursor stands at the end and the old text is not selected, or "Hub" would replace it.
        QTest::newRow("rename dialog")
            << u"accounts/RenameDialog.qml"_s
            << QVariantMap{{u"issuer"_s, u"Git"_s}, {u"name"_s, u"jan"_s}} << u"issuerField"_s
            << false << u"Hub"_s << u"GitHub"_s;
    }
    void fieldTakesKeysAtOnce() {
        QFETCH(QString, path);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, field);
        QFETCH(bool, paste);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // The same link as in the data function, where the Ctrl+V row expects it. It is set for
        // the other rows too, though they do not paste.
        QGuiApplication::clipboard()->setText(u"otpauth://totp/X?secret=JBFHX9CSUMMI2IFV"_s);
        auto answer = std::make_shared<Answer>();
        auto flow = keep(
            _harness->host()->openFile(Presentation::dialog, moduleFile(path), properties), answer);
        QVERIFY(isShown(item(u"dialogTitle"_s)));
        // Nothing waits for "opened" between the opening and these keys, as the early moment is
        // what is tested.
        if (paste) QTest::keySequence(window(), QKeySequence::Paste);
        typeText(window(), typed);
        QCOMPARE(item(field)->property("text").toString(), expected);
        // Closes the dialog so that its flow ends within the test; what it answers is not compared
        // here.
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(answer->done);
    }

    // As wide as the window up to the cap, centred; a row answers, a click outside (above it
    // or beside it) and Escape nothing.
    void sheet_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<qreal>("sheetWidth");
        QTest::addColumn<QPoint>("outside");
        // The points are in window coordinates. At 1280 px the capped sheet spans x from 280 to
        // 1000, so x = 40 is beside it, while y = 20 lies near the window's top, above the sheet.
        QTest::newRow("narrow window: full width") << 400 << 400.0 << QPoint(200, 20);
        QTest::newRow("wide window: capped and centred") << 1280 << 720.0 << QPoint(200, 20);
        QTest::newRow("wide window, click beside the sheet") << 1280 << 720.0 << QPoint(40, 810);
    }
    void sheet() {
        QFETCH(int, windowWidth);
        QFETCH(qreal, sheetWidth);
        QFETCH(QPoint, outside);
        // Set before the sheet opens, so that it is laid out for this width from the start.
        window()->setWidth(windowWidth);
        auto answer = std::make_shared<Answer>();
        auto flow =
            keep(_harness->host()->openFile(Presentation::sheet, probe(u"ProbeSheet.qml"_s), {}),
                 answer);
        QObject *sheet = shown(u"probeSheet"_s);
        QVERIFY(sheet);
        // The sheet has to be at rest before its rows are measured and clicked.
        QTRY_VERIFY(sheet->property("opened").toBool());
        const QRectF row = sceneRect(item(u"row_a"_s));
        QCOMPARE(row.width(), sheetWidth);
        // Equal space on both sides: (400 - 400) / 2 = 0 in the narrow window and (1280 - 720) / 2
        // = 280 in the wide one.
        QCOMPARE(row.left(), (windowWidth - sheetWidth) / 2);
        QVERIFY(row.top() > window()->height() / 2.0);
        click(window(), item(u"row_b"_s));
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, std::optional<QVariant>(u"b"_s));

        auto dismissed = std::make_shared<Answer>();
        auto again =
            keep(_harness->host()->openFile(Presentation::sheet, probe(u"ProbeSheet.qml"_s), {}),
                 dismissed);
        // The sheet is looked up again on each poll, with a null check, because the pointer from
        // the first sheet must not be used for this one.
        QTRY_VERIFY(shown(u"probeSheet"_s) && shown(u"probeSheet"_s)->property("opened").toBool());
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, outside);
        QTRY_VERIFY(dismissed->done);
        QCOMPARE(dismissed->value, std::nullopt);

        auto escaped = std::make_shared<Answer>();
        auto third =
            keep(_harness->host()->openFile(Presentation::sheet, probe(u"ProbeSheet.qml"_s), {}),
                 escaped);
        // Sent without waiting for "opened", so Escape has to work while the sheet is still
        // opening.
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(escaped->done);
        QCOMPARE(escaped->value, std::nullopt);
    }

    // The top bar's title and back arrow, the column centred at its width, and Material 3
    // buttons: sentence case, 40 px, reached and pressed with the keyboard.
    void screenPage() {
        window()->setWidth(1280);
        QQuickItem *screen = _harness->pushOnTop(probe(u"ProbeScreen.qml"_s));
        QVERIFY(screen);
        QCOMPARE(item(u"screenTitle"_s)->property("text").toString(), u"Próbny ekran"_s);
        QCOMPARE(accessibleName(item(u"backButton"_s)), u"Wstecz"_s);
        click(window(), item(u"backButton"_s));
        // The probe screen counts its back requests and stays open, so one click must give exactly
        // 1.
        QCOMPARE(screen->property("backs").toInt(), 1);

        const QRectF text = sceneRect(item(u"probeText"_s));
        QCOMPARE(text.width(), 360.0);
        // The window is 1280 px wide, so its middle is 640 and the 360 px column spans from 460 to
        // 820.
        QCOMPARE(text.center().x(), 640.0);

        for (const QString &name : {u"filledButton"_s, u"textButton"_s}) {
            QQuickItem *button = item(name);
            QCOMPARE(button->height(), 40.0);
            // MixedCase is QFont's plain setting: the label is drawn as written, not turned into
            // capitals.
            QCOMPARE(button->property("font").value<QFont>().capitalization(), QFont::MixedCase);
            QCOMPARE(accessibleName(button), button->property("text").toString());
        }
        // Tab goes from the back arrow to the buttons; Space presses the focused one.
        item(u"backButton"_s)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(item(u"filledButton"_s)->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Space);
        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(item(u"textButton"_s)->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Space);
        // The probe screen adds up the presses of both buttons, so one Space on each gives 2.
        QCOMPARE(screen->property("clicks").toInt(), 2);
    }
};

QTEST_MAIN(TestComponents)
#include "test_components.moc"
