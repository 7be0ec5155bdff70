/*
 * Drives the backup password dialog in a real window with key presses and clicks, then checks what
 * is displayed and what reached the repository. A test starts exportBackup or importBackup, keeps
 * the returned task and alternates input with QTRY checks, because the flow goes on only while the
 * event loop runs. Store, repository, screen object and harness are built afresh before a test and
 * taken down in a fixed order after it. A test therefore has to bring its flow to an end, seen
 * through isReady, before it returns.
 */
#include "core/packages.h"
#include "data/account_repository.h"
#include "framework/ui_setup.h"
#include "screen_harness.h"
#include "settings/backup_flows.h"
#include "support/memory_key_value_store.h"
#include "support/run_task.h"
#include "view_helpers.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::test::accessibleName;
using quenvo::test::click;
using quenvo::test::findInWindow;
using quenvo::test::isShown;
using quenvo::test::runTask;
using quenvo::test::ScreenHarness;
using Operation = quenvo::test::MemoryKeyValueStore::Operation;

namespace {

// Seals the backup file and is typed to open it again. It is plain ASCII, which typeText needs.
const QString password = u"correct horse"_s;

// A null item yields "<missing>", so a comparison fails with a readable value, and a QTRY check
// can go on polling until the item exists.
QString text(QQuickItem *item) {
    return item ? item->property("text").toString() : u"<missing>"_s;
}

// Keys go to the window, so they land in whichever item has the focus; a test has to wait for the
// right focus first.
void typeText(QQuickWindow *window, const QString &typed) {
    // toLatin1 gives 0 for a character outside Latin-1, so Polish letters such as "ł" cannot be
    // typed through this helper.
    for (const QChar c : typed)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace

class TestPasswordDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenHarness> _harness;
    // The repository is built on this store, so the store is created first and destroyed last.
    std::unique_ptr<quenvo::test::MemoryKeyValueStore> _store;
    std::unique_ptr<quenvo::AccountRepository> _repository;
    // The screen the flows run for.
    std::unique_ptr<QObject> _screen;

    QQuickWindow *window() { return _harness->window(); }
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }
    quenvo::ScreenContext context() { return {_screen.get(), _harness->host()}; }
    bool hasFocus(const QString &name) {
        QQuickItem *field = item(name);
        return field && field->hasActiveFocus();
    }
    // Looks for the object, not its visibility: a dialog that is merely hidden still counts as
    // open, and the result turns false once the object has left the host's children.
    bool dialogOpen() {
        return _harness->host()->findChild<QObject *>(u"passwordDialog"_s) != nullptr;
    }
    // Returns null for a file dialog that exists but is not visible, so callers can poll this for
    // the moment it opens.
    QObject *shownFileDialog() {
        auto *dialog = _harness->host()->findChild<QObject *>(u"fileDialog"_s);
        return dialog && dialog->property("visible").toBool() ? dialog : nullptr;
    }
    // As the open dialog does once the user has chosen `path`.
    void choose(const QString &path) {
        QObject *dialog = nullptr;
        // The assignment is repeated at each poll, so the pointer ends up at the dialog that was
        // seen visible. On a timeout the macro returns from this helper only, and the calling test
        // runs on.
        QTRY_VERIFY((dialog = shownFileDialog()));
        dialog->setProperty("selectedFile", QUrl::fromLocalFile(path));
        // Invoking the signal by name emits it. The file has to be set before this, so that
        // whatever handles the signal can read it.
        QMetaObject::invokeMethod(dialog, "accepted");
        QMetaObject::invokeMethod(dialog, "close");
    }
    // Every control of the dialog is disabled and its progress shown.
    void checkBusy(const QString &progress) {
        // Only the text is waited for; the checks after it expect the rest of the busy state to be
        // in place by then.
        QTRY_COMPARE(text(item(u"passwordProgress"_s)), progress);
        QVERIFY(isShown(item(u"passwordProgress"_s)));
        QVERIFY(isShown(item(u"okBusyIndicator"_s)));
        for (const QString &name :
             {u"passwordFieldInput"_s, u"repeatFieldInput"_s, u"cancelButton"_s, u"okButton"_s}) {
            QQuickItem *control = item(name);
            // A control that is not found passes, so the same list serves both the one-field and
            // the two-field dialog. The name is printed to tell which control failed.
            QVERIFY2(!control || !control->isEnabled(), qPrintable(name));
        }
    }
    // A backup of one account, in a file.
    QString backupFile(QTemporaryDir &folder) {
        // Exactly one account, which is where the "1" in the restore notice and in the final
        // account count comes from. The file lives in the caller's temporary folder and disappears
        // with it.
        const QList<quenvo::OtpAccount> accounts{quenvo::OtpAccount(
            quenvo::OtpAccount::newId(), u"Bank"_s, u"jan"_s, "12345678901234567890",
            quenvo::OtpType::totp, quenvo::OtpAlgorithm::sha1, 6, 30, 0)};
        QString path = folder.filePath(u"kopia.quenvobackup"_s);
        QFile file(path);
        const QByteArray bytes = runTask(quenvo::sealBackup(accounts, password)).toUtf8();
        // A short write counts as a failure too. QVERIFY cannot be used in a function that returns
        // a value, so the run is aborted instead.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the backup");
        return path;
    }

private Q_SLOTS:
    void initTestCase() { quenvo::ui::prepareApplication(*qGuiApp); }
    void init() {
        _store = std::make_unique<quenvo::test::MemoryKeyValueStore>();
        _repository = std::make_unique<quenvo::AccountRepository>(*_store);
        runTask(_repository->load());
        _screen = std::make_unique<QObject>();
        _harness = std::make_unique<ScreenHarness>();
        _harness->showPad();
        // The focus checks need an active window, since an item has no active focus without one.
        QVERIFY(_harness->activate());
    }
    void cleanup() {
        // Users go before what they use: the screen object before the host, the harness before the
        // repository, the repository before its store.
        _screen.reset();
        _harness.reset();
        _repository.reset();
        _store.reset();
    }
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    // A new password: two masked fields, Enter in the first goes on to the second, Enter in
    // the second checks; the dialog stays open with the reason until both are right, then
    // stays busy while the file is saved.
    void newPassword() {
        // The task is kept and not run to its end here, because it waits for the input that
        // follows. The repository is empty in this test.
        auto flow = quenvo::exportBackup(context(), *_repository);
        QTRY_VERIFY(hasFocus(u"passwordFieldInput"_s));
        QCOMPARE(text(item(u"dialogTitle"_s)), u"Hasło do kopii zapasowej"_s);
        QVERIFY(isShown(item(u"repeatFieldInput"_s)));
        QCOMPARE(accessibleName(item(u"passwordFieldInput"_s)), u"Hasło"_s);
        QCOMPARE(accessibleName(item(u"repeatFieldInput"_s)), u"Powtórz hasło"_s);
        QCOMPARE(accessibleName(item(u"cancelButton"_s)), u"Anuluj"_s);
        QCOMPARE(accessibleName(item(u"okButton"_s)), u"OK"_s);
        for (const QString &name : {u"passwordFieldInput"_s, u"repeatFieldInput"_s}) {
            QCOMPARE(item(name)->property("echoMode").toInt(), 2); // TextInput.Password
            QCOMPARE(item(name)->property("passwordCharacter").toString(), u"•"_s);
        }
        QCOMPARE(item(u"passwordField"_s)->width(), 320.0);
        QVERIFY(!isShown(item(u"passwordError"_s)));

        // Nine characters, one below the minimum of ten. Both fields get the same text, so length
        // is the one rule broken.
        typeText(window(), u"123456789"_s);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(hasFocus(u"repeatFieldInput"_s));
        QVERIFY(!isShown(item(u"passwordError"_s)));
        typeText(window(), u"123456789"_s);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(isShown(item(u"passwordError"_s)));
        QCOMPARE(text(item(u"passwordError"_s)), u"Hasło musi mieć co najmniej 10 znaków."_s);
        // The rejected text stays in the field, and the next step builds on it.
        QCOMPARE(text(item(u"passwordFieldInput"_s)), u"123456789"_s);

        // The focus is still in the second field, which becomes "1234567890". The first then gets
        // a "1" and also has ten characters, but no "0", so the two differ wherever the click puts
        // the cursor.
        typeText(window(), u"0"_s);
        click(window(), item(u"passwordFieldInput"_s));
        typeText(window(), u"1"_s);
        click(window(), item(u"okButton"_s));
        QTRY_COMPARE(text(item(u"passwordError"_s)), u"Hasła się różnią."_s);

        // Copying the ten characters across satisfies both rules, length and equality.
        item(u"repeatFieldInput"_s)->setProperty("text", text(item(u"passwordFieldInput"_s)));
        click(window(), item(u"okButton"_s));
        QTRY_VERIFY(shownFileDialog());
        checkBusy(u"Zapisywanie kopii…"_s);
        QVERIFY(!isShown(item(u"passwordError"_s)));
        // Cancelling the save closes both and says nothing.
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialogOpen());
        QTRY_VERIFY(flow.isReady());
        QVERIFY(!_harness->host()->noticeVisible());
    }

    // Opening a backup: one field, Enter submits; while the accounts are opened and stored
    // the dialog is busy and cannot be closed, and closes before the notice.
    void openingPassword() {
        QTemporaryDir folder;
        const QString path = backupFile(folder);
        // Set before the flow starts, so that the import stops at its write to the store and the
        // busy state stays still long enough to be checked.
        _store->hold(Operation::write);
        auto flow = quenvo::importBackup(context(), *_repository);
        choose(path);
        QTRY_VERIFY(hasFocus(u"passwordFieldInput"_s));
        QVERIFY(!isShown(item(u"repeatFieldInput"_s)));
        typeText(window(), password);
        QTest::keyClick(window(), Qt::Key_Return);
        // A held write means the password was accepted and the accounts were opened: just the
        // storing is left.
        QTRY_COMPARE(_store->heldCount(), 1);
        checkBusy(u"Otwieranie kopii…"_s);
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(dialogOpen());
        QVERIFY(isShown(item(u"passwordProgress"_s)));

        _store->release();
        QTRY_VERIFY(!dialogOpen());
        QTRY_COMPARE(_harness->host()->notice(), u"Przywrócono konta: 1."_s);
        QTRY_VERIFY(flow.isReady());
        QCOMPARE(_repository->accounts().size(), 1);
    }

    void cancelled_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Anuluj") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelled() {
        QFETCH(bool, escape);
        QTemporaryDir folder;
        auto flow = quenvo::importBackup(context(), *_repository);
        choose(backupFile(folder));
        QTRY_VERIFY(hasFocus(u"passwordFieldInput"_s));
        // The right password is typed in full, so an empty repository at the end is due to the
        // cancelling and not to a wrong password.
        typeText(window(), password);
        if (escape)
            QTest::keyClick(window(), Qt::Key_Escape);
        else
            click(window(), item(u"cancelButton"_s));
        QTRY_VERIFY(!dialogOpen());
        // The answer reaches the flow after the dialog has gone; a flow left waiting when the
        // window closes would never end.
        QTRY_VERIFY(flow.isReady());
        QVERIFY(!_harness->host()->noticeVisible());
        QVERIFY(_repository->accounts().isEmpty());
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so its generated moc code has to be
// included after it.
QTEST_MAIN(TestPasswordDialog)
#include "test_password_dialog.moc"
