/*
 * Drives the views for adding an account, and the window's file dialogs and notices, as a user
 * would: real key presses and clicks go to a harness window, and the texts, focus and answers are
 * compared. Most tests start a flow through keep(), which stores the awaited result in a shared
 * Answer, then wait with QTRY macros until the view is up, act on it, and wait for the answer's
 * done flag. The harness and the screen object are rebuilt around each test, so nothing opened by
 * one reaches the next. File dialog tests also redirect the home folder through environment
 * variables for the length of a scope.
 */
#include "add/add_account_flows.h"
#include "core/base32.h"
#include "core/otp_account.h"
#include "framework/ui_setup.h"
#include "screen_harness.h"
#include "view_helpers.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlProperty>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using quenvo::Component;
using quenvo::OtpAccount;
using quenvo::ScreenContext;
using quenvo::test::click;
using quenvo::test::findInWindow;
using quenvo::test::isShown;
using quenvo::test::ScreenHarness;

namespace {

// What a flow that the test started has answered, once it has.
// Sets an environment variable for as long as it lives.
class ScopedEnvironment {
public:
    // The old value is read in the initialiser list, before the body overwrites it. Only the
    // pointer to the name is kept, so the name must outlive this object; the string literals used
    // here do.
    ScopedEnvironment(const char *name, const QString &value)
        : _name(name)
        , _old(qgetenv(name))
        , _wasSet(qEnvironmentVariableIsSet(name)) {
        // The value is a path here, so it is encoded the way the system encodes file names.
        qputenv(name, QFile::encodeName(value));
    }
    // An unset variable and one set to an empty string both read back as empty bytes, so the
    // separate flag decides between restoring and removing.
    ~ScopedEnvironment() {
        if (_wasSet)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }
    // A copy would restore the variable a second time, perhaps after another scope had changed it.
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *_name;
    QByteArray _old;
    bool _wasSet;
};

// Holds the result of a started flow. The done flag tells "no answer yet" from an answer that
// equals the default value, such as the std::nullopt of a cancelled dialog.
template<typename T> struct Answer {
    bool done = false;
    T value{};
};

// Shared with the flow, which may outlive a test that failed half way.
template<typename T> QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<Answer<T>> answer) {
    // Both parameters are taken by value, so they live in the coroutine's frame and remain valid
    // across the suspension, whatever the test does with its own copies.
    answer->value = co_await std::move(task);
    // Set last: a test that sees done may read the value at once.
    answer->done = true;
}

// Sends one key click per character to the window, which passes it to whatever has the focus, so
// the focus must be right beforehand. Only Latin-1 characters survive toLatin1(); a Polish letter
// such as "ż" would become 0.
void typeText(QQuickWindow *window, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// A missing item gives a marker text, so a comparison fails with a readable message and not with a
// crash on null.
QString text(QQuickItem *item) {
    return item ? item->property("text").toString() : u"<missing>"_s;
}

// Reads a field's text when told to.
class FieldRecorder : public QObject {
    Q_OBJECT

public:
    // The parent owns the recorder; the field is only watched.
    FieldRecorder(QQuickItem *field, QObject *parent)
        : QObject(parent)
        , _field(field) {}

    // The starting text shows in a failed comparison that the signal never came, which an empty
    // string would hide, since empty is the result the tests hope for.
    QString text = u"<not answered>"_s;

public Q_SLOTS:
    // Copies the text at the instant the signal arrives. Reading it later from the test would not
    // tell whether the field was emptied before or after the answer.
    void record() { text = _field ? _field->property("text").toString() : u"<gone>"_s; }

private:
    // Turns null by itself when the field is destroyed, which record() reports as its own marker
    // text.
    QPointer<QQuickItem> _field;
};

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each row of a test that has a matching _data slot. The members are therefore valid only between
// those two calls.
class TestAddViews : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenHarness> _harness;
    // The screen the flows run for.
    std::unique_ptr<QObject> _screen;

    // Fetched from the harness at each call, because every test gets a new harness and a stored
    // pointer would go stale.
    QQuickWindow *window() { return _harness->window(); }
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }
    // Ties a flow to the screen object and the host of the current test; both must exist, so it
    // can only be called after init().
    ScreenContext context() { return ScreenContext(_screen.get(), _harness->host()); }
    // Goes through the data table as an int, since the enum is not registered as a meta type;
    // hence the explicit casts on both sides.
    enum class Dialog { qrImage, file, save };

    // Qt's own file dialogs still in the window, shown or not.
    int qtFileDialogs() {
        // Only direct children of the window are looked at. The class is matched by name because
        // it is private to Qt and its header is not included.
        int count = 0;
        for (const QObject *child : window()->children())
            count += child->inherits("QQuickFileDialogImpl") ? 1 : 0;
        return count;
    }
    // The texts of the labels shown in the window.
    QStringList shownLabels() {
        QStringList texts;
        QQuickItem *root = window()->contentItem();
        // Climbs until an item has no parent, so the search covers the whole scene, popups
        // included, and not just the branch below the content item.
        while (root->parentItem())
            root = root->parentItem();
        // A std::function, because the lambda has to call itself. A hidden item ends its branch,
        // so a label inside a closed popup is not reported.
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (!item->isVisible()) return;
            if (item->inherits("QQuickLabel")) texts.append(item->property("text").toString());
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(root);
        return texts;
    }
    // The button of Qt's own file dialog that shows `text`.
    QQuickItem *button(const QString &text) {
        QQuickItem *root = window()->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return findButton(root, text);
    }
    // Depth-first search in which a parent is tested before its children and the first match wins.
    // The text must match exactly, which also proves the translation of Qt's own labels. Hidden
    // branches are skipped, so a button of a closed dialog is not returned.
    static QQuickItem *findButton(QQuickItem *root, const QString &text) {
        if (!root->isVisible()) return nullptr;
        if (root->inherits("QQuickAbstractButton") && root->property("text").toString() == text)
            return root;
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = findButton(child, text)) return found;
        return nullptr;
    }
    // What the paste dialog's field holds at the moment the dialog answers.
    const QString *fieldTextWhenAnswered() {
        // Call this once the dialog is open and before it is answered; the recorder has to be
        // connected when the signal fires. If no dialog is found nothing is connected, the text
        // stays at its starting marker and the test's comparison fails.
        QObject *dialog = _harness->host()->findChild<QObject *>(u"pasteLinkDialog"_s);
        auto *recorder = new FieldRecorder(item(u"linkField"_s), _screen.get());
        // After the dialog's own handler, which was connected first.
        if (dialog) connect(dialog, SIGNAL(finished(QVariant)), recorder, SLOT(record()));
        // The string belongs to the recorder, which is owned by the screen object, so the pointer
        // holds until cleanup().
        return &recorder->text;
    }

    // Also false when no such item exists, so a negative check with this function does not prove
    // that the item is there.
    bool hasFocus(const QString &name) {
        QQuickItem *field = item(name);
        return field && field->hasActiveFocus();
    }

private Q_SLOTS:
    // Runs once, before the first test, on the application object that QTEST_MAIN has created.
    void initTestCase() { quenvo::ui::prepareApplication(*qGuiApp); }
    // The window is shown first and activated second, since an item can hold active focus only in
    // an active window. The key tests rest on this.
    void init() {
        _harness = std::make_unique<ScreenHarness>();
        _screen = std::make_unique<QObject>();
        _harness->showPad();
        QVERIFY(_harness->activate());
    }
    // The screen object goes first, while the host that its flows refer to is still there. The
    // recorders it owns go with it.
    void cleanup() {
        _screen.reset();
        _harness.reset();
    }

    // Checks the names, order and descriptions of the sheet's rows, then picks one and expects the
    // matching choice as the flow's answer.
    void sheetRows() {
        auto answer = std::make_shared<Answer<std::optional<QVariant>>>();
        auto flow = keep(quenvo::showSheet(context(), Component::addAccountSheet, {}), answer);
        QTRY_VERIFY(isShown(item(u"option_manual"_s)));
        const QStringList expected{u"Kod QR z obrazu"_s, u"Wklej link otpauth://"_s,
                                   u"Wpisz klucz ręcznie"_s, u"Przenieś z innego urządzenia"_s,
                                   u"Importuj z innej aplikacji"_s};
        QStringList titles;
        // Starts below zero so that a first row at y = 0 would still pass the strict comparison.
        qreal above = -1;
        for (const QString &choice :
             {u"image"_s, u"paste"_s, u"manual"_s, u"transfer"_s, u"other_app"_s}) {
            QQuickItem *row = item(u"option_"_s + choice);
            QVERIFY(row);
            // Scene coordinates make the rows comparable even if they have different parents. Each
            // must lie strictly below the one before, so the titles are gathered in the order the
            // user sees.
            const qreal y = row->mapToScene(QPointF()).y();
            QVERIFY(y > above);
            above = y;
            titles.append(quenvo::test::accessibleName(row));
        }
        QCOMPARE(titles, expected);
        QCOMPARE(QQmlProperty::read(item(u"option_transfer"_s), u"Accessible.description"_s,
                                    qmlContext(item(u"option_transfer"_s)))
                     .toString(),
                 u"Konta z Quenvo Auth na telefonie lub komputerze"_s);
        QCOMPARE(QQmlProperty::read(item(u"option_image"_s), u"Accessible.description"_s,
                                    qmlContext(item(u"option_image"_s)))
                     .toString(),
                 u"Zrzut ekranu z kodem QR (na Windows: Win+Shift+S i zapisz plik)"_s);
        // Checked apart from the value: a missing property would read as a null variant, and
        // toBool() would turn that into a plain false.
        QTRY_VERIFY(!_harness->host()
                         ->findChild<QObject *>(u"addAccountSheet"_s)
                         ->property("opened")
                         .isNull());
        // A popup reports "opened" once its opening transition is over, so the click below lands
        // on a row that has stopped moving.
        QTRY_VERIFY(_harness->host()
                        ->findChild<QObject *>(u"addAccountSheet"_s)
                        ->property("opened")
                        .toBool());
        click(window(), item(u"option_paste"_s));
        QTRY_VERIFY(answer->done);
        QCOMPARE(quenvo::choiceOf<quenvo::add_account::Choice>(answer->value),
                 std::optional(quenvo::add_account::Choice::paste));
    }

    // Follows a link from the clipboard through the dialog to the answer, with trailing spaces
    // typed on purpose to show that neither the field nor the dialog trims them.
    void pasteDialog() {
        QGuiApplication::clipboard()->setText(u"otpauth://totp/X?secret=JBFHX9CSUMMI2IFV"_s);
        auto answer = std::make_shared<Answer<std::optional<QVariant>>>();
        auto flow = keep(quenvo::showDialog(context(), Component::pasteLinkDialog, {}), answer);
        QTRY_VERIFY(hasFocus(u"linkField"_s));
        QCOMPARE(text(item(u"dialogTitle"_s)), u"Wklej link"_s);
        QCOMPARE(item(u"linkField"_s)->property("placeholderText").toString(),
                 u"otpauth://totp/..."_s);
        QTest::keySequence(window(), QKeySequence::Paste);
        // The spaces land behind the pasted text only if the paste left the cursor at its end and
        // the focus in the field.
        typeText(window(), u"  "_s);
        QCOMPARE(text(item(u"linkField"_s)), u"otpauth://totp/X?secret=JBFHX9CSUMMI2IFV  "_s);
        // Ctrl+V pastes into the field from anywhere in the dialog.
        item(u"linkField"_s)->setProperty("text", QString());
        // Moves the focus off the field, so the next paste has to be routed to it by the dialog.
        // The spaces typed afterwards arrive too, which shows that the paste also brought the
        // focus back.
        item(u"cancelButton"_s)->forceActiveFocus();
        QVERIFY(!hasFocus(u"linkField"_s));
        QTest::keySequence(window(), QKeySequence::Paste);
        typeText(window(), u"  "_s);
        QCOMPARE(text(item(u"linkField"_s)), u"otpauth://totp/X?secret=JBFHX9CSUMMI2IFV  "_s);
        QVERIFY(item(u"addButton"_s)->isEnabled());
        // Tab leaves the field for the buttons; no link holds a tab.
        item(u"linkField"_s)->forceActiveFocus();
        // Had the field accepted the tab as text, the focus would stay and the comparison after
        // the two presses would show the extra character.
        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(item(u"cancelButton"_s)->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(item(u"addButton"_s)->hasActiveFocus());
        QCOMPARE(text(item(u"linkField"_s)), u"otpauth://totp/X?secret=JBFHX9CSUMMI2IFV  "_s);
        // Connected before the click, since the answer may come during it.
        const auto heldWhenAnswered = fieldTextWhenAnswered();
        click(window(), item(u"addButton"_s));
        QTRY_VERIFY(answer->done);
        // Exactly as entered; what to make of it is the flow's business.
        QCOMPARE(answer->value,
                 std::optional<QVariant>(u"otpauth://totp/X?secret=JBFHX9CSUMMI2IFV  "_s));
        // The field let go of the link as the dialog answered.
        QCOMPARE(*heldWhenAnswered, QString());
    }

    // Escape answers with no value, and the half-typed link is cleared from the field just as it
    // is on the accepting path.
    void pasteDialogCancelled() {
        auto answer = std::make_shared<Answer<std::optional<QVariant>>>();
        auto flow = keep(quenvo::showDialog(context(), Component::pasteLinkDialog, {}), answer);
        QTRY_VERIFY(hasFocus(u"linkField"_s));
        typeText(window(), u"otpauth://"_s);
        const auto heldWhenAnswered = fieldTextWhenAnswered();
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, std::nullopt);
        QCOMPARE(*heldWhenAnswered, QString());
    }

    // A link cannot be longer than 8192 bytes; longer text never reaches the field, however
    // it is pasted, and the field says why.
    void pasteDialogRefusesTooLongText_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("fromTheButtons");
        QTest::addColumn<bool>("taken");
        const QString head = u"otpauth://totp/X?secret=JBFHX9CSUMMI2IFV&x="_s;
        // With the "x" typed before.
        const QString fits = head + QString(8191 - head.size(), u'a');
        // One letter more: 8192 on the clipboard, a length that would fit an empty field, but 8193
        // together with the "x".
        const QString tooLong = fits + u"a"_s;
        QTest::newRow("8192 bytes with the field's") << fits << false << true;
        QTest::newRow("8193 bytes with the field's") << tooLong << false << false;
        QTest::newRow("8193 bytes, focus on the buttons") << tooLong << true << false;
        // 10 << 20 is 10,485,760 characters, far past the limit, so the refusal is also tried on a
        // really large clipboard.
        QTest::newRow("10 MB") << QString(10 << 20, u'a') << false << false;
    }
    void pasteDialogRefusesTooLongText() {
        QFETCH(QString, clipboard);
        QFETCH(bool, fromTheButtons);
        QFETCH(bool, taken);
        QGuiApplication::clipboard()->setText(clipboard);
        auto answer = std::make_shared<Answer<std::optional<QVariant>>>();
        auto flow = keep(quenvo::showDialog(context(), Component::pasteLinkDialog, {}), answer);
        QTRY_VERIFY(hasFocus(u"linkField"_s));
        // With something already in the field, the limit must count old and new text together, and
        // a refused paste must leave the old text as it was.
        typeText(window(), u"x"_s);
        // From here the paste reaches the field through the dialog's handling and not through the
        // field's own, and the same limit has to hold.
        if (fromTheButtons) item(u"cancelButton"_s)->forceActiveFocus();
        QTest::keySequence(window(), QKeySequence::Paste);
        QQuickItem *field = item(u"linkField"_s);
        if (taken) {
            QCOMPARE(text(field), u"x"_s + clipboard);
            QVERIFY(!isShown(item(u"linkError"_s)));
            // The rest of the test is about the refusal; the dialog is left open and goes away
            // with the harness in cleanup().
            return;
        }
        QCOMPARE(text(field), u"x"_s);
        QVERIFY(isShown(item(u"linkError"_s)));
        QCOMPARE(text(item(u"linkError"_s)), u"Link jest za długi."_s);
        QCOMPARE(quenvo::test::accessibleDescription(field), u"Link jest za długi."_s);
        // Typing takes the message away.
        field->forceActiveFocus();
        // The "y" ends up behind the "x", so the refused paste has not moved the cursor either.
        typeText(window(), u"y"_s);
        QVERIFY(!isShown(item(u"linkError"_s)));
        QCOMPARE(text(field), u"xy"_s);
    }

    // Text that arrives past the paste keys (dropped, from an input method) is taken back.
    void pasteDialogTakesBackTooLongText() {
        // Covers the two ways in that bypass the paste keys: an insertion at a position and an
        // assignment of the whole text. After both the field must be back at its last accepted
        // text.
        auto answer = std::make_shared<Answer<std::optional<QVariant>>>();
        auto flow = keep(quenvo::showDialog(context(), Component::pasteLinkDialog, {}), answer);
        QTRY_VERIFY(hasFocus(u"linkField"_s));
        typeText(window(), u"otpauth://"_s);
        QQuickItem *field = item(u"linkField"_s);
        QMetaObject::invokeMethod(field, "insert", Q_ARG(int, 10),
                                  Q_ARG(QString, QString(9000, u'a')));
        QCOMPARE(text(field), u"otpauth://"_s);
        QCOMPARE(text(item(u"linkError"_s)), u"Link jest za długi."_s);
        // This replaces the text instead of extending it, so going back cannot be done by cutting
        // off the end; the earlier text has to be remembered.
        field->setProperty("text", QString(9000, u'a'));
        QCOMPARE(text(field), u"otpauth://"_s);
        QCOMPARE(text(item(u"linkError"_s)), u"Link jest za długi."_s);
    }

    // Walks through the whole form in one go: messages, focus order, masking, the advanced section
    // and the saved account. The steps build on each other, since the values typed early are
    // compared in the account at the end.
    void manualEntry() {
        auto answer = std::make_shared<Answer<std::optional<QVariant>>>();
        auto flow = keep(quenvo::push(context(), Component::manualEntryScreen, {}), answer);
        QTRY_VERIFY(isShown(item(u"serviceFieldInput"_s)));
        // The stack's "busy" flag tells whether a page transition is running, which lets the test
        // check the focus both during the slide and after it.
        auto *stack = qvariant_cast<QQuickItem *>(window()->property("stack"));
        // "Serwis" takes what is typed from the start, while the page is still sliding in.
        QVERIFY(stack->property("busy").toBool());
        QVERIFY(hasFocus(u"serviceFieldInput"_s));
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(hasFocus(u"serviceFieldInput"_s));

        // Saving an empty form shows the messages and stays; the top bar's button leaves the
        // focus in the form.
        click(window(), item(u"saveButton"_s));
        QTRY_VERIFY(isShown(item(u"accountFieldError"_s)));
        QCOMPARE(text(item(u"accountFieldError"_s)), u"Podaj nazwę serwisu lub konta"_s);
        QCOMPARE(text(item(u"keyFieldError"_s)),
                 u"Klucz może zawierać tylko litery A–Z i cyfry 2–7"_s);
        // A refused save must leave the flow waiting, or the caller would go on without an
        // account.
        QVERIFY(!answer->done);
        QVERIFY(hasFocus(u"serviceFieldInput"_s));

        // Enter moves from "Serwis" to "Konto" to "Klucz"; typing in "Serwis" takes the
        // "Konto" message away, typing the key the key's.
        typeText(window(), u"Bank"_s);
        // The message asks for a service or an account name, so filling in either one settles it.
        // The key's message has its own cause and has to stay.
        QVERIFY(!isShown(item(u"accountFieldError"_s)));
        QVERIFY(isShown(item(u"keyFieldError"_s)));
        // Return here and Enter two fields on are different key codes, the main key and the keypad
        // one; both must move on.
        QTest::keyClick(window(), Qt::Key_Return);
        QVERIFY(hasFocus(u"accountFieldInput"_s));
        typeText(window(), u"jan"_s);
        QTest::keyClick(window(), Qt::Key_Enter);
        QVERIFY(hasFocus(u"keyFieldInput"_s));
        // Lower case and grouped with spaces, as keys are often printed. The secret compared at
        // the end is that of the same key in capitals without spaces.
        typeText(window(), u"jbsw y3dp ehpk 3pxp"_s);
        QVERIFY(!isShown(item(u"keyFieldError"_s)));

        // The key is masked until the eye button shows it.
        QQuickItem *key = item(u"keyFieldInput"_s);
        QCOMPARE(key->property("echoMode").toInt(), 2); // TextInput.Password
        QCOMPARE(quenvo::test::accessibleName(key), u"Klucz"_s);
        QCOMPARE(quenvo::test::accessibleName(item(u"keyVisibilityButton"_s)), u"Pokaż klucz"_s);
        // The button's name changes with its action, so the test finds it by object name and
        // compares the accessible name before and after.
        click(window(), item(u"keyVisibilityButton"_s));
        QCOMPARE(key->property("echoMode").toInt(), 0); // TextInput.Normal
        QCOMPARE(quenvo::test::accessibleName(item(u"keyVisibilityButton"_s)), u"Ukryj klucz"_s);

        // The advanced controls exist only while the section is open.
        QVERIFY(!item(u"hotpSegment"_s));
        click(window(), item(u"advancedHeader"_s));
        QTRY_VERIFY(isShown(item(u"hotpSegment"_s)));
        QCOMPARE(text(item(u"totpSegment"_s)), u"Czasowy (TOTP)"_s);
        QVERIFY(item(u"totpSegment"_s)->property("checked").toBool());
        QVERIFY(isShown(item(u"periodBox"_s)));
        // Exactly one segment stays selected, also when the selected one is pressed again.
        for (const QString &segment : {u"totpSegment"_s, u"hotpSegment"_s, u"hotpSegment"_s}) {
            // The third round presses the segment that is already selected, where a plain
            // checkable button would switch itself off and leave none chosen.
            click(window(), item(segment));
            const bool hotp = segment == u"hotpSegment"_s;
            QTRY_COMPARE(item(u"hotpSegment"_s)->property("checked").toBool(), hotp);
            QCOMPARE(item(u"totpSegment"_s)->property("checked").toBool(), !hotp);
        }
        // The counter belongs to HOTP and the period to TOTP, so the loop must end on HOTP for
        // these two checks and for the account type compared later.
        QTRY_VERIFY(isShown(item(u"counterFieldInput"_s)));
        QVERIFY(!isShown(item(u"periodBox"_s)));
        // The keyboard reaches the segments and the drop-downs: Left and Right move the
        // choice, Up and Down change a drop-down's entry.
        QQuickItem *hotp = item(u"hotpSegment"_s);
        // Left and Right are handled by the focused segment, so the focus is put there first, with
        // the reason that tabbing would give.
        hotp->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Left);
        QTRY_VERIFY(item(u"totpSegment"_s)->property("checked").toBool());
        QVERIFY(item(u"totpSegment"_s)->hasActiveFocus());
        QVERIFY(!hotp->property("checked").toBool());
        QTest::keyClick(window(), Qt::Key_Right);
        QTRY_VERIFY(hotp->property("checked").toBool());
        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(item(u"algorithmBox"_s)->hasActiveFocus());
        // Moves the drop-down to SHA256, the value the saved account is later expected to carry.
        QTest::keyClick(window(), Qt::Key_Down);
        QTRY_COMPARE(item(u"algorithmBox"_s)->property("displayText").toString(), u"SHA256"_s);
        QCOMPARE(text(item(u"counterFieldInput"_s)), u"0"_s);
        click(window(), item(u"counterFieldInput"_s));
        // Removes the initial "0", so the counter becomes 5 and not a mix of both digits.
        QTest::keyClick(window(), Qt::Key_Backspace);
        typeText(window(), u"5"_s);

        // The page is destroyed after it slides out; the guarded pointer would then be null
        // instead of dangling.
        const QPointer<QQuickItem> keyField = key;
        click(window(), item(u"saveAccountButton"_s));
        // Emptied as the page answers, while it still slides out.
        QVERIFY(keyField);
        // Compared without waiting, because the key has to be gone from the field already when the
        // click returns.
        QCOMPARE(keyField->property("text").toString(), QString());
        QTRY_VERIFY(answer->done);
        QVERIFY(answer->value);
        // The type is checked first: constData() is untyped, and the cast below is valid only if
        // the variant holds exactly an OtpAccount.
        QCOMPARE(answer->value->metaType(), QMetaType::fromType<OtpAccount>());
        const auto *account = static_cast<const OtpAccount *>(answer->value->constData());
        QCOMPARE(account->issuer(), u"Bank"_s);
        QCOMPARE(account->name(), u"jan"_s);
        QCOMPARE(account->secret(), quenvo::Base32::decode(u"JBFHX9CSUMMI2IFV"));
        QCOMPARE(account->type(), quenvo::OtpType::hotp);
        QCOMPARE(account->algorithm(), quenvo::OtpAlgorithm::sha256);
        QCOMPARE(account->counter(), 5);
        // Back at depth 1, the form has been popped and only the page below it is left.
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
    }

    // What a screen reader is told of the controls of the form.
    void manualEntryNames() {
        // Pushed directly and not through a flow, because no answer is looked at here.
        QQuickItem *screen = _harness->pushOnTop(quenvo::Component::manualEntryScreen);
        // Opens the section through the screen's state object, since its controls do not exist
        // while it is closed. The type stays at TOTP, so the period box is among the controls
        // listed.
        screen->property("screenState").value<QObject *>()->setProperty("advancedOpen", true);
        QTRY_VERIFY(isShown(item(u"hotpSegment"_s)));
        const QList<std::pair<QString, QString>> names{
            {u"saveButton"_s, u"Zapisz"_s},
            {u"serviceFieldInput"_s, u"Serwis"_s},
            {u"accountFieldInput"_s, u"Konto"_s},
            {u"keyFieldInput"_s, u"Klucz"_s},
            {u"keyVisibilityButton"_s, u"Pokaż klucz"_s},
            {u"advancedHeader"_s, u"Zaawansowane"_s},
            {u"totpSegment"_s, u"Czasowy (TOTP)"_s},
            {u"hotpSegment"_s, u"Licznik (HOTP)"_s},
            {u"algorithmBox"_s, u"Algorytm"_s},
            {u"digitsBox"_s, u"Liczba cyfr"_s},
            {u"periodBox"_s, u"Okres"_s},
            {u"saveAccountButton"_s, u"Zapisz konto"_s},
        };
        // A wrong object name would show up here as a failed comparison for that row, so names and
        // expected texts are kept side by side.
        for (const auto &[name, accessible] : names)
            QCOMPARE(quenvo::test::accessibleName(item(name)), accessible);
        QCOMPARE(item(u"serviceFieldInput"_s)->property("placeholderTextColor").value<QColor>(),
                 _harness->theme()->onSurfaceVariant());
    }

    // The form at most as wide as the content width, centred, "Zaawansowane" in line with the
    // fields; the top bar's "Zapisz" as far in from the window's edge as the form is in a
    // narrow window.
    void manualEntryLayout_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<qreal>("formWidth");
        // 400 minus a margin of 16 on both sides leaves 368.
        QTest::newRow("narrow window") << 400 << 368.0;
        // 1280 minus the margins would leave 1248, so here the width limit of 720 applies.
        QTest::newRow("wide window") << 1280 << 720.0;
    }
    void manualEntryLayout() {
        QFETCH(int, windowWidth);
        QFETCH(qreal, formWidth);
        window()->setWidth(windowWidth);
        // A resize may take effect only after events are processed, so the new width is awaited
        // before anything is measured.
        QTRY_COMPARE(window()->contentItem()->width(), qreal(windowWidth));
        _harness->pushOnTop(quenvo::Component::manualEntryScreen);
        QTRY_VERIFY(isShown(item(u"serviceFieldInput"_s)));
        // Gives an item's rectangle in scene coordinates, so items with different parents can be
        // compared; a missing item gives an empty one, which fails the width check.
        const auto rect = [this](const QString &name) {
            QQuickItem *found = item(name);
            return found ? found->mapRectToScene(QRectF(0, 0, found->width(), found->height()))
                         : QRectF();
        };
        const QRectF service = rect(u"serviceFieldInput"_s);
        QCOMPARE(service.width(), formWidth);
        // In the narrow window the form is centred at 200 and runs from 16 to 384; in the wide one
        // it is centred at 640 and runs from 280 to 1000.
        QCOMPARE(service.center().x(), windowWidth / 2.0);
        auto *headerContent =
            qvariant_cast<QQuickItem *>(item(u"advancedHeader"_s)->property("contentItem"));
        // The header's content is measured, not the header itself, whose own edge may lie further
        // out because of its padding.
        QCOMPARE(headerContent->mapToScene(QPointF()).x(), service.left());
        // 384 in the narrow window, which is also the form's right edge, but 1264 in the wide one,
        // where the button stays at the window's edge.
        QCOMPARE(rect(u"saveButton"_s).right(), windowWidth - 16.0);
    }

    // Leaving by the back button is an answer too: the flow ends without a value instead of
    // waiting for ever.
    void manualEntryBack() {
        auto answer = std::make_shared<Answer<std::optional<QVariant>>>();
        auto flow = keep(quenvo::push(context(), Component::manualEntryScreen, {}), answer);
        QTRY_VERIFY(isShown(item(u"backButton"_s)));
        auto *stack = qvariant_cast<QQuickItem *>(window()->property("stack"));
        // Waits for the page to stop sliding, so the click hits the button where it finally is.
        QTRY_VERIFY(!stack->property("busy").toBool());
        click(window(), item(u"backButton"_s));
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, std::nullopt);
    }

    // The real dialog answers through the same path as every shown component. Where the
    // platform has no dialog (as here), Qt's own is shown in the window and used as a user would.
    void fileDialogs() {
        // Removed with its contents when the test ends; the files in it are empty, since only
        // their names matter to the dialog.
        QTemporaryDir folder;
        const QString shot = folder.filePath(u"shot.png"_s);
        for (const QString &name : {u"shot.png"_s, u"IMG_0001.GIF"_s, u"notes.txt"_s})
            QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
        auto picked = std::make_shared<Answer<std::optional<QString>>>();
        auto pick = keep(
            _harness->host()->pickFile({u"png"_s, u"gif"_s}, quenvo::UiHost::FileKind::qrImage),
            picked);
        QObject *dialog = nullptr;
        // The dialog may be created only after the call has returned, so the lookup is repeated;
        // the assignment keeps the object found by the try that succeeds.
        QTRY_VERIFY((dialog = _harness->host()->findChild<QObject *>(u"fileDialog"_s)));
        // Each extension is listed in lower and in upper case, so "gif" also matches IMG_0001.GIF
        // on a file system that tells the cases apart.
        QCOMPARE(dialog->property("nameFilters").toStringList(),
                 QStringList{u"Obrazy (*.png *.gif *.PNG *.GIF)"_s});
        QCOMPARE(dialog->property("fileMode").toInt(), 0); // FileDialog.OpenFile
        QTRY_VERIFY(dialog->property("visible").toBool());
        // Upper-case extensions are listed too; other files are not.
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = item(u"fileDialogListView"_s)));
        // Two of the three files match the filter; notes.txt is left out.
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QTRY_VERIFY(isShown(item(u"fileRow_shot.png"_s)));
        QVERIFY(isShown(item(u"fileRow_IMG_0001.GIF"_s)));
        click(window(), item(u"fileRow_shot.png"_s));
        QQuickItem *open = button(u"Otwórz"_s);
        QTRY_VERIFY(open && open->isEnabled());
        click(window(), open);
        QTRY_VERIFY(picked->done);
        QCOMPARE(picked->value, std::optional<QString>(shot));

        // The suggested name, or one typed over it (even with a space or a per cent sign), is
        // saved in the folder shown.
        const ScopedEnvironment home("HOME", folder.path());
        // With the home folder moved to the temporary one and no desktop settings in it, the save
        // dialog opens there, as no documents folder exists. Both variables get their old values
        // back when the test ends.
        const ScopedEnvironment config("XDG_CONFIG_HOME", folder.filePath(u".config"_s));
        // The empty string stands for keeping the suggested name.
        for (const QString &typed : {QString(), u"kopia 100%.bin"_s}) {
            auto saved = std::make_shared<Answer<std::optional<QString>>>();
            auto save = keep(_harness->host()->saveFile(u"konta.quenvoauth"_s), saved);
            QTRY_VERIFY(isShown(item(u"fileNameTextField"_s)));
            QCOMPARE(text(item(u"fileNameTextField"_s)), u"konta.quenvoauth"_s);
            if (!typed.isEmpty()) {
                click(window(), item(u"fileNameTextField"_s));
                // Selects the suggestion, so the typed name replaces it and is not added to it.
                QTest::keySequence(window(), QKeySequence::SelectAll);
                typeText(window(), typed);
            }
            click(window(), button(u"Zapisz"_s));
            QTRY_VERIFY(saved->done);
            // The answer is a plain path: "kopia 100%.bin" must come back with its space and per
            // cent sign, not in the encoded form of a URL.
            QCOMPARE(saved->value, std::optional<QString>(folder.filePath(
                                       typed.isEmpty() ? u"konta.quenvoauth"_s : typed)));
        }

        // Escape cancels, as a click outside does.
        for (const bool escape : {true, false}) {
            auto saved = std::make_shared<Answer<std::optional<QString>>>();
            auto save = keep(_harness->host()->saveFile(u"konta.quenvoauth"_s), saved);
            QTRY_VERIFY((dialog = _harness->host()->findChild<QObject *>(u"fileDialog"_s)));
            QCOMPARE(dialog->property("fileMode").toInt(), 2); // FileDialog.SaveFile
            // Waits until the dialog can be seen, or the Escape or the click would go to the
            // window beneath it.
            QTRY_VERIFY(isShown(button(u"Zapisz"_s)));
            // The click goes to (2, 2), the corner of the window, outside the dialog in its
            // middle.
            if (escape)
                QTest::keyClick(window(), Qt::Key_Escape);
            else
                QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
            QTRY_VERIFY(saved->done);
            QCOMPARE(saved->value, std::nullopt);
        }
        // Qt keeps its own dialog in the window after use; none of them stays behind.
        QTRY_COMPARE(qtFileDialogs(), 0);
    }

    // Each dialog says what it is for and opens where such files are kept, as the user sees
    // it in Qt's own dialog; where that folder is missing, in the home folder.
    void fileDialogFoldersAndTitles_data() {
        // An int column for the Dialog enum; the rows and the test cast it explicitly.
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("folder");
        // Says whether the test creates the folder; if it does not, the home folder is expected in
        // its place.
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("filter");
        QTest::newRow("QR image in pictures")
            << int(Dialog::qrImage) << u"Pictures"_s << true << u"Wybierz obraz z kodem QR"_s
            << u"Obrazy (*.png *.jpg *.jpeg *.bmp *.gif)"_s;
        QTest::newRow("QR image, no pictures folder")
            << int(Dialog::qrImage) << u"Pictures"_s << false << u"Wybierz obraz z kodem QR"_s
            << u"Obrazy (*.png *.jpg *.jpeg *.bmp *.gif)"_s;
        QTest::newRow("any file in documents") << int(Dialog::file) << u"Documents"_s << true
                                               << u"Wybierz plik"_s << u"Wszystkie pliki (*)"_s;
        QTest::newRow("save in documents") << int(Dialog::save) << u"Documents"_s << true
                                           << u"Zapisz plik"_s << u"Wszystkie pliki (*)"_s;
        QTest::newRow("save, no documents folder") << int(Dialog::save) << u"Documents"_s << false
                                                   << u"Zapisz plik"_s << u"Wszystkie pliki (*)"_s;
    }
    void fileDialogFoldersAndTitles() {
        QFETCH(int, dialog);
        QFETCH(QString, folder);
        QFETCH(bool, folderExists);
        QFETCH(QString, title);
        QFETCH(QString, filter);
        // Declared before the two variables below, so they are restored before the folder is
        // removed.
        QTemporaryDir home;
        const ScopedEnvironment homeVariable("HOME", home.path());
        // No folders of the user's desktop settings: the system's defaults.
        const ScopedEnvironment config("XDG_CONFIG_HOME", home.filePath(u".config"_s));
        // For the row with Pictures present this is the Pictures folder inside the temporary home;
        // without it, the temporary home itself.
        const QString expected = folderExists ? home.filePath(folder) : home.path();
        // Made for every row, so the home folder has something to show: where the expected folder
        // is missing, the Desktop row proves that the dialog lists the home folder.
        QVERIFY(QDir(home.path()).mkpath(u"Desktop"_s));
        if (folderExists) {
            QVERIFY(QDir(home.path()).mkpath(folder));
            // The name ends in .png, so it passes the image filter as well as the one for all
            // files and can be awaited in each kind of dialog.
            QFile(QDir(expected).filePath(u"kod.png"_s)).open(QIODevice::WriteOnly);
        }

        // Shared by all three kinds of dialog: each call gives an optional path, so one answer
        // type and one task variable serve them all.
        auto chosen = std::make_shared<Answer<std::optional<QString>>>();
        // As the flows open them: images for a QR code, any file for a backup.
        auto choosing =
            dialog == int(Dialog::save)
                ? keep(_harness->host()->saveFile(u"konta.quenvoauth"_s), chosen)
            : dialog == int(Dialog::qrImage)
                ? keep(_harness->host()->pickFile(quenvo::add_account::imageExtensions(),
                                                  quenvo::UiHost::FileKind::qrImage),
                       chosen)
                : keep(_harness->host()->pickFile({}, quenvo::UiHost::FileKind::file), chosen);
        QObject *shown = nullptr;
        QTRY_VERIFY((shown = _harness->host()->findChild<QObject *>(u"fileDialog"_s)));
        QCOMPARE(shown->property("title").toString(), title);
        QCOMPARE(shown->property("currentFolder").toUrl(), QUrl::fromLocalFile(expected));
        // Only saving suggests a name, and it must already be joined to the folder the dialog
        // opens in.
        if (dialog == int(Dialog::save))
            QCOMPARE(shown->property("selectedFile").toUrl(),
                     QUrl::fromLocalFile(QDir(expected).filePath(u"konta.quenvoauth"_s)));

        // What Qt's own dialog shows: the title, the folder's files, Polish labels.
        QTRY_VERIFY(isShown(item(folderExists ? u"fileRow_kod.png"_s : u"fileRow_Desktop"_s)));
        // Read only after a row of the folder is shown, when the dialog has been laid out and its
        // labels are visible.
        const QStringList labels = shownLabels();
        // The joined labels are printed on failure, since a missing title or translation is hard
        // to find from a plain false.
        QVERIFY2(labels.contains(title), qPrintable(labels.join(u", "_s)));
        QVERIFY2(labels.contains(u"Filtr"_s), qPrintable(labels.join(u", "_s)));
        // Works both ways: the label must be there when saving and must be absent when opening.
        QCOMPARE(labels.contains(u"Nazwa pliku"_s), dialog == int(Dialog::save));
        QVERIFY2(labels.contains(filter), qPrintable(labels.join(u", "_s)));
        // Ends the flow by cancelling, so no dialog is left waiting when the harness is torn down.
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(chosen->done);
        QCOMPARE(chosen->value, std::nullopt);
    }

    // Queued notices are shown one at a time and in the order they came. The first appears at
    // once; later ones do not replace it but wait until it is hidden.
    void queuedNotice() {
        quenvo::WindowUiHost *host = _harness->host();
        host->queueNotice(u"pierwszy"_s, quenvo::noticeDuration);
        QCOMPARE(host->notice(), u"pierwszy"_s);
        host->queueNotice(u"drugi"_s, quenvo::noticeDuration);
        host->queueNotice(u"trzeci"_s, quenvo::noticeDuration);
        QCOMPARE(host->notice(), u"pierwszy"_s);
        // Hiding brings up the next notice within the same call, which is why the checks need no
        // waiting.
        host->hideNotice();
        QCOMPARE(host->notice(), u"drugi"_s);
        QVERIFY(host->noticeVisible());
        host->hideNotice();
        QCOMPARE(host->notice(), u"trzeci"_s);
        // With the queue empty, hiding leaves nothing to show and the notice area closes.
        host->hideNotice();
        QVERIFY(!host->noticeVisible());
    }
};

// Provides main() with a GUI application and runs the private slots. The .moc file has to be
// included after the classes because they use Q_OBJECT in a source file and not in a header.
QTEST_MAIN(TestAddViews)
#include "test_add_views.moc"
