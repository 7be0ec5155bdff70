#include "add/add_account_flows.h"
#include "core/base32.h"
#include "core/otp_account.h"
#include "framework/ui_setup.h"
#include "screen_harness.h"
#include "view_helpers.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QTemporaryDir>
#include <QTest>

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
template<typename T> struct Answer {
    bool done = false;
    T value{};
};

// Shared with the flow, which may outlive a test that failed half way.
template<typename T> QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<Answer<T>> answer) {
    answer->value = co_await std::move(task);
    answer->done = true;
}

void typeText(QQuickWindow *window, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

QString text(QQuickItem *item) {
    return item ? item->property("text").toString() : u"<missing>"_s;
}

} // namespace

class TestAddViews : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenHarness> _harness;
    // The screen the flows run for.
    std::unique_ptr<QObject> _screen;

    QQuickWindow *window() { return _harness->window(); }
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }
    ScreenContext context() { return ScreenContext(_screen.get(), _harness->host()); }
    bool hasFocus(const QString &name) {
        QQuickItem *field = item(name);
        return field && field->hasActiveFocus();
    }

private Q_SLOTS:
    void initTestCase() { quenvo::ui::prepareApplication(*qGuiApp); }
    void init() {
        _harness = std::make_unique<ScreenHarness>();
        _screen = std::make_unique<QObject>();
        _harness->showPad();
        QVERIFY(_harness->activate());
    }
    void cleanup() {
        _screen.reset();
        _harness.reset();
    }

    void sheetRows() {
        auto answer = std::make_shared<Answer<std::optional<QVariant>>>();
        auto flow = keep(quenvo::showSheet(context(), Component::addAccountSheet, {}), answer);
        QTRY_VERIFY(isShown(item(u"option_manual"_s)));
        const QStringList expected{u"Kod QR z obrazu"_s, u"Wklej link otpauth://"_s,
                                   u"Wpisz klucz ręcznie"_s};
        QStringList titles;
        qreal above = -1;
        for (const QString &choice : {u"image"_s, u"paste"_s, u"manual"_s}) {
            QQuickItem *row = item(u"option_"_s + choice);
            QVERIFY(row);
            const qreal y = row->mapToScene(QPointF()).y();
            QVERIFY(y > above);
            above = y;
            titles.append(quenvo::test::accessibleName(row));
        }
        QCOMPARE(titles, expected);
        QVERIFY(!item(u"option_transfer"_s));
        QCOMPARE(QQmlProperty::read(item(u"option_image"_s), u"Accessible.description"_s,
                                    qmlContext(item(u"option_image"_s)))
                     .toString(),
                 u"Zrzut ekranu z kodem QR (na Windows: Win+Shift+S i zapisz plik)"_s);
        QTRY_VERIFY(!_harness->host()
                         ->findChild<QObject *>(u"addAccountSheet"_s)
                         ->property("opened")
                         .isNull());
        QTRY_VERIFY(_harness->host()
                        ->findChild<QObject *>(u"addAccountSheet"_s)
                        ->property("opened")
                        .toBool());
        click(window(), item(u"option_paste"_s));
        QTRY_VERIFY(answer->done);
        QCOMPARE(quenvo::choiceOf<quenvo::add_account::Choice>(answer->value),
                 std::optional(quenvo::add_account::Choice::paste));
    }

    void pasteDialog() {
        QGuiApplication::clipboard()->setText(u"otpauth://totp/X?secret=JBSWY3DPEHPK3PXP"_s);
        auto answer = std::make_shared<Answer<std::optional<QVariant>>>();
        auto flow = keep(quenvo::showDialog(context(), Component::pasteLinkDialog, {}), answer);
        QTRY_VERIFY(hasFocus(u"linkField"_s));
        QCOMPARE(text(item(u"dialogTitle"_s)), u"Wklej link"_s);
        QCOMPARE(item(u"linkField"_s)->property("placeholderText").toString(),
                 u"otpauth://totp/..."_s);
        QTest::keySequence(window(), QKeySequence::Paste);
        typeText(window(), u"  "_s);
        QCOMPARE(text(item(u"linkField"_s)), u"otpauth://totp/X?secret=JBSWY3DPEHPK3PXP  "_s);
        // Ctrl+V pastes into the field from anywhere in the dialog.
        item(u"linkField"_s)->setProperty("text", QString());
        item(u"cancelButton"_s)->forceActiveFocus();
        QVERIFY(!hasFocus(u"linkField"_s));
        QTest::keySequence(window(), QKeySequence::Paste);
        typeText(window(), u"  "_s);
        QCOMPARE(text(item(u"linkField"_s)), u"otpauth://totp/X?secret=JBSWY3DPEHPK3PXP  "_s);
        QVERIFY(item(u"addButton"_s)->isEnabled());
        click(window(), item(u"addButton"_s));
        QTRY_VERIFY(answer->done);
        // Exactly as entered; what to make of it is the flow's business.
        QCOMPARE(answer->value,
                 std::optional<QVariant>(u"otpauth://totp/X?secret=JBSWY3DPEHPK3PXP  "_s));
    }

    void pasteDialogCancelled() {
        auto answer = std::make_shared<Answer<std::optional<QVariant>>>();
        auto flow = keep(quenvo::showDialog(context(), Component::pasteLinkDialog, {}), answer);
        QTRY_VERIFY(hasFocus(u"linkField"_s));
        typeText(window(), u"otpauth://"_s);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, std::nullopt);
    }

    void manualEntry() {
        auto answer = std::make_shared<Answer<std::optional<QVariant>>>();
        auto flow = keep(quenvo::push(context(), Component::manualEntryScreen, {}), answer);
        QTRY_VERIFY(isShown(item(u"serviceFieldInput"_s)));
        auto *stack = qvariant_cast<QQuickItem *>(window()->property("stack"));
        QTRY_VERIFY(!stack->property("busy").toBool());

        // Saving an empty form shows the messages and stays.
        click(window(), item(u"saveButton"_s));
        QTRY_VERIFY(isShown(item(u"accountFieldError"_s)));
        QCOMPARE(text(item(u"accountFieldError"_s)), u"Podaj nazwę serwisu lub konta"_s);
        QCOMPARE(text(item(u"keyFieldError"_s)),
                 u"Klucz może zawierać tylko litery A–Z i cyfry 2–7"_s);
        QVERIFY(!answer->done);

        // Enter moves from "Serwis" to "Konto" to "Klucz".
        click(window(), item(u"serviceFieldInput"_s));
        QTRY_VERIFY(hasFocus(u"serviceFieldInput"_s));
        typeText(window(), u"Bank"_s);
        QTest::keyClick(window(), Qt::Key_Return);
        QVERIFY(hasFocus(u"accountFieldInput"_s));
        typeText(window(), u"jan"_s);
        QTest::keyClick(window(), Qt::Key_Enter);
        QVERIFY(hasFocus(u"keyFieldInput"_s));
        typeText(window(), u"jbsw y3dp ehpk 3pxp"_s);

        // The key is masked until the eye button shows it.
        QQuickItem *key = item(u"keyFieldInput"_s);
        QCOMPARE(key->property("echoMode").toInt(), 2); // TextInput.Password
        QCOMPARE(quenvo::test::accessibleName(item(u"keyVisibilityButton"_s)), u"Pokaż klucz"_s);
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
            click(window(), item(segment));
            const bool hotp = segment == u"hotpSegment"_s;
            QTRY_COMPARE(item(u"hotpSegment"_s)->property("checked").toBool(), hotp);
            QCOMPARE(item(u"totpSegment"_s)->property("checked").toBool(), !hotp);
        }
        QTRY_VERIFY(isShown(item(u"counterFieldInput"_s)));
        QVERIFY(!isShown(item(u"periodBox"_s)));
        QCOMPARE(text(item(u"counterFieldInput"_s)), u"0"_s);
        click(window(), item(u"counterFieldInput"_s));
        QTest::keyClick(window(), Qt::Key_Backspace);
        typeText(window(), u"5"_s);

        click(window(), item(u"saveAccountButton"_s));
        QTRY_VERIFY(answer->done);
        QVERIFY(answer->value);
        QCOMPARE(answer->value->metaType(), QMetaType::fromType<OtpAccount>());
        const auto *account = static_cast<const OtpAccount *>(answer->value->constData());
        QCOMPARE(account->issuer(), u"Bank"_s);
        QCOMPARE(account->name(), u"jan"_s);
        QCOMPARE(account->secret(), quenvo::Base32::decode(u"JBSWY3DPEHPK3PXP"));
        QCOMPARE(account->type(), quenvo::OtpType::hotp);
        QCOMPARE(account->counter(), 5);
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
    }

    void manualEntryBack() {
        auto answer = std::make_shared<Answer<std::optional<QVariant>>>();
        auto flow = keep(quenvo::push(context(), Component::manualEntryScreen, {}), answer);
        QTRY_VERIFY(isShown(item(u"backButton"_s)));
        auto *stack = qvariant_cast<QQuickItem *>(window()->property("stack"));
        QTRY_VERIFY(!stack->property("busy").toBool());
        click(window(), item(u"backButton"_s));
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, std::nullopt);
    }

    // The real dialog answers through the same path as every shown component; a test (or an
    // end-to-end run driving the dialog) accepts it.
    void fileDialogs() {
        QTemporaryDir folder;
        const QString shot = folder.filePath(u"shot.png"_s);
        for (const QString &name : {u"shot.png"_s, u"IMG_0001.GIF"_s, u"notes.txt"_s})
            QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
        auto picked = std::make_shared<Answer<std::optional<QString>>>();
        auto pick = keep(_harness->host()->pickFile({u"png"_s, u"gif"_s}), picked);
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = _harness->host()->findChild<QObject *>(u"fileDialog"_s)));
        QCOMPARE(dialog->property("nameFilters").toStringList(),
                 QStringList{u"(*.png *.PNG *.gif *.GIF)"_s});
        QCOMPARE(dialog->property("fileMode").toInt(), 0); // FileDialog.OpenFile
        QTRY_VERIFY(dialog->property("visible").toBool());
        // Upper-case extensions are listed too; other files are not.
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = item(u"fileDialogListView"_s)));
        QTRY_COMPARE(list->property("count").toInt(), 2);
        // What the dialog reports once the user has chosen the file; Qt's own dialog takes
        // its choice from its list, which a test cannot fill in time.
        dialog->setProperty("selectedFile", QUrl::fromLocalFile(shot));
        QMetaObject::invokeMethod(dialog, "accepted");
        QTRY_VERIFY(picked->done);
        QCOMPARE(picked->value, std::optional<QString>(shot));

        auto saved = std::make_shared<Answer<std::optional<QString>>>();
        auto save = keep(_harness->host()->saveFile(u"konta.quenvoauth"_s), saved);
        QTRY_VERIFY((dialog = _harness->host()->findChild<QObject *>(u"fileDialog"_s)));
        QCOMPARE(dialog->property("fileMode").toInt(), 2); // FileDialog.SaveFile
        QTRY_VERIFY(dialog->property("visible").toBool());
        QVERIFY(
            dialog->property("selectedFile").toUrl().toString().endsWith(u"konta.quenvoauth"_s));
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(saved->done);
        QCOMPARE(saved->value, std::nullopt);
    }

    void queuedNotice() {
        quenvo::WindowUiHost *host = _harness->host();
        host->queueNotice(u"pierwszy"_s, quenvo::noticeDuration);
        QCOMPARE(host->notice(), u"pierwszy"_s);
        host->queueNotice(u"drugi"_s, quenvo::noticeDuration);
        host->queueNotice(u"trzeci"_s, quenvo::noticeDuration);
        QCOMPARE(host->notice(), u"pierwszy"_s);
        host->hideNotice();
        QCOMPARE(host->notice(), u"drugi"_s);
        QVERIFY(host->noticeVisible());
        host->hideNotice();
        QCOMPARE(host->notice(), u"trzeci"_s);
        host->hideNotice();
        QVERIFY(!host->noticeVisible());
    }
};

QTEST_MAIN(TestAddViews)
#include "test_add_views.moc"
