/*
 * Drives the screen that sends accounts by mouse and keyboard in a test window, and compares what
 * is drawn there with the state object behind it. A test calls show(), which fills new fake
 * services, hands them to the harness and returns the screen's state; sealInWindow() then goes on
 * through the confirmation to the result view. The harness and its window are built anew for each
 * test and destroyed before the services. The last test grabs the window, decodes the QR frames
 * and joins them back into the sealed payload.
 */
#include "core/base32.h"
#include "core/qr_frames.h"
#include "framework/pending_result.h"
#include "framework/ui_setup.h"
#include "screen_harness.h"
#include "services/qr_image_decoder.h"
#include "support/fake_services.h"
#include "transfer/transfer_send_screen_state.h"
#include "view_helpers.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::Clock;
using quenvo::Component;
using quenvo::OtpAccount;
using quenvo::TransferSendScreenState;
using quenvo::test::accessibleName;
using quenvo::test::click;
using quenvo::test::FakeServices;
using quenvo::test::findInWindow;
using quenvo::test::isShown;
using quenvo::test::ScreenHarness;

namespace {

// Number 2 gives the id "konto-2", which the tests use in the row name "row_konto-2" and in
// isSelected().
OtpAccount account(int number, const QString &issuer, const QString &name) {
    // Fixed identifiers, so that the rows' names are known.
    return OtpAccount(u"konto-%1"_s.arg(number), issuer, name,
                      quenvo::Base32::decode(u"JBSWY3DPEHPK3PXP"), quenvo::OtpType::totp,
                      quenvo::OtpAlgorithm::sha1, 6, 30, 0);
}

// The second account has no issuer, so its row falls back to the name and must hide its subtitle.
const QList<OtpAccount> threeAccounts{
    account(1, u"GitHub"_s, u"jan.kowalski"_s),
    account(2, QString(), u"serwer-kopii"_s),
    account(3, u"Bank Spółdzielczy"_s, u"Jan Kowalski"_s),
};

// Accounts whose transfer package takes three QR frames.
QList<OtpAccount> accountsForThreeFrames() {
    // Changing the number of accounts or the length of these texts changes the package size;
    // qrFramesReadBack() checks that it still takes exactly three frames.
    QList<OtpAccount> accounts;
    for (int i = 1; i <= 4; ++i)
        accounts.append(account(i, u"Serwis numer %1"_s.arg(i), u"konto%1@example.com"_s.arg(i)));
    return accounts;
}

// Stays suspended until the test finishes the gate, so the screen remains busy for as long as the
// test needs. The gate is taken by value, so the suspended coroutine keeps its own handle to it.
QCoro::Task<QString> sealAfter(quenvo::PendingResult gate) {
    co_await gate;
    co_return u"A"_s.repeated(10);
}

// A missing item gives a marker text, so a comparison fails with a readable message and no null
// pointer is followed.
QString text(QQuickItem *item) {
    return item ? item->property("text").toString() : u"<missing>"_s;
}

// Accessible.description is an attached property, so its name can be resolved only with the item's
// QML context.
QString description(QQuickItem *item) {
    return QQmlProperty(item, u"Accessible.description"_s, qmlContext(item)).read().toString();
}

struct Drawn {
    // Pixels that are neither black nor white: blur where modules meet the white.
    int grey = 0;
    // The smallest rectangle around the black pixels. It stays null when there are none, and
    // uniting a null QRect with a pixel gives just that pixel.
    QRect dark;
};

// Where the black pixels of `picture` are, and whether any pixel is between black and white.
Drawn examine(const QImage &picture) {
    Drawn drawn;
    // One known 32-bit format lets the rows be read as QRgb, whatever format the picture came in.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // The top byte is not colour and is masked off: 0xff000000 compares as 0 (black) and
            // 0xffffffff as 0xffffff (white).
            const QRgb pixel = line[x] & 0xffffff;
            if (pixel == 0)
                drawn.dark |= QRect(x, y, 1, 1);
            else if (pixel != 0xffffff)
                ++drawn.grey;
        }
    }
    return drawn;
}

// The decoder takes the bytes of an image file, so the picture is encoded in memory. PNG is
// lossless, so the decoder gets the very pixels that examine() measured.
QByteArray png(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestTransferSendViews : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenHarness> _harness;
    // Outlives the screens shown over it.
    std::unique_ptr<FakeServices> _services;

    QQuickWindow *window() { return _harness->window(); }
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }

    // The accounts are loaded and the services provided before the screen is made, so it finds
    // them when it starts. Call this once per test: a second call would destroy the first services
    // while the harness still has them.
    TransferSendScreenState *show(const QList<OtpAccount> &accounts) {
        _services = std::make_unique<FakeServices>(FakeServices::Start::unlocked);
        _services->loadAccounts(accounts);
        _harness->provide(*_services->services);
        QQuickItem *screen = _harness->show(Component::transferSendScreen);
        return qvariant_cast<TransferSendScreenState *>(screen->property("screenState"));
    }
    // "opened" turns true only when the opening transition has ended, so after this check the
    // buttons are in their final place for click(). The dialog is looked up as a QObject, for a
    // popup is not an item.
    bool dialogOpen() {
        auto *dialog = _harness->host()->findChild<QObject *>(u"confirmDialog"_s);
        return dialog && dialog->property("opened").toBool();
    }
    // Stricter than "not opened": the dialog object must have left the host, so a later
    // dialogOpen() cannot find the old one.
    bool dialogGone() { return !_harness->host()->findChild<QObject *>(u"confirmDialog"_s); }
    // "Dalej" and the confirmation, answered in the window, then the result once sealed.
    void sealInWindow(TransferSendScreenState *state) {
        click(window(), item(u"continueButton"_s));
        QTRY_VERIFY(dialogOpen());
        click(window(), item(u"confirmButton"_s));
        // No test sealer is set on this path, so the screen's own sealing runs; it gets 20 s where
        // QTRY_VERIFY would allow 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(state->showingResult(), 20000);
        QTRY_VERIFY(dialogGone());
        QTRY_VERIFY(isShown(item(u"qrCode"_s)));
    }
    // Empty when nothing has the focus, and also when the focused item has no objectName.
    QString focused() {
        QQuickItem *focus = window()->activeFocusItem();
        return focus ? focus->objectName() : QString();
    }
    // The names of what Tab reaches, in order, from the window's first item until it comes
    // round again.
    QStringList tabOrder() {
        QStringList reached;
        // The limit of 20 presses ends the loop if the focus never comes back to the first item.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(window(), Qt::Key_Tab);
            const QString name = focused();
            // The repeated first name ends the round and is not added again: back, code, save,
            // back gives three names.
            if (!reached.isEmpty() && name == reached.first()) break;
            reached.append(name);
        }
        return reached;
    }

private Q_SLOTS:
    void initTestCase() { quenvo::ui::prepareApplication(*qGuiApp); }
    void init() {
        // A new harness per test, so no selection, focus or open dialog carries over. The tests
        // read the active focus item, so a window that cannot be activated fails here and not
        // halfway through them.
        _harness = std::make_unique<ScreenHarness>();
        QVERIFY(_harness->activate());
    }
    void cleanup() {
        // The order matters: the screens use the services, so the harness goes first. The members'
        // declaration order alone would destroy them the other way round.
        _harness.reset();
        _services.reset();
    }
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    void selectionByKeyboard() {
        TransferSendScreenState *state = show(threeAccounts);
        // Waits for the layout as well as for the rows: until they are positioned, row 3 need not
        // lie below row 2, and the order check in the loop would fail.
        QTRY_VERIFY(isShown(item(u"row_konto-3"_s)) &&
                    item(u"row_konto-3"_s)->y() > item(u"row_konto-2"_s)->y());
        QCOMPARE(text(item(u"screenTitle"_s)), u"Wyślij konta"_s);
        QCOMPARE(text(item(u"pickerText"_s)),
                 u"Wybierz konta, które chcesz przenieść na drugie urządzenie."_s);
        const QStringList rows{u"row_konto-1"_s, u"row_konto-2"_s, u"row_konto-3"_s};
        const QStringList names{u"GitHub, jan.kowalski"_s, u"serwer-kopii"_s,
                                u"Bank Spółdzielczy, Jan Kowalski"_s};
        const QStringList subtitles{u"jan.kowalski"_s, QString(), u"Jan Kowalski"_s};
        // Starts below zero, so that a first row at y = 0 still counts as lower than the one
        // before.
        qreal above = -1;
        for (int i = 0; i < 3; ++i) {
            QQuickItem *row = item(rows[i]);
            QVERIFY(isShown(row));
            QVERIFY(row->property("checked").toBool());
            QCOMPARE(accessibleName(row), names[i]);
            // The subtitle is expected only where an issuer already takes the title. isShown() is
            // false for a null item too, so a row without any subtitle item passes as well.
            QCOMPARE(
                isShown(findInWindow(window(), rows[i])->findChild<QQuickItem *>(u"rowSubtitle"_s)),
                !subtitles[i].isEmpty());
            const qreal y = row->mapToScene(QPointF()).y();
            QVERIFY(y > above);
            above = y;
        }
        QCOMPARE(text(item(u"continueButton"_s)), u"Dalej (3)"_s);
        QCOMPARE(accessibleName(item(u"continueButton"_s)), u"Dalej (3)"_s);
        QVERIFY(item(u"continueButton"_s)->isEnabled());

        QCOMPARE(tabOrder(),
                 (QStringList{u"backButton"_s, rows[0], rows[1], rows[2], u"continueButton"_s}));
        // Space on the focused row unticks it and ticks it again, and so does Enter.
        item(rows[1])->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_VERIFY(!item(rows[1])->property("checked").toBool());
        // The tick in the window and the selection in the state are checked separately, since
        // either could change without the other.
        QVERIFY(!state->isSelected(u"konto-2"_s));
        QCOMPARE(text(item(u"continueButton"_s)), u"Dalej (2)"_s);
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_VERIFY(item(rows[1])->property("checked").toBool());
        QVERIFY(state->isSelected(u"konto-2"_s));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(!state->isSelected(u"konto-2"_s));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(state->isSelected(u"konto-2"_s));
        // An enabled row has no description; sealingShowsItIsWorking() expects "Niedostępne" in
        // the same place while the row is disabled.
        QCOMPARE(description(item(rows[1])), QString());

        // A click anywhere on a row does the same; with none ticked the button is disabled.
        for (const QString &row : rows)
            click(window(), item(row));
        // All three rows were ticked again by now, so one click on each takes the count from 3 to
        // 0.
        QTRY_COMPARE(text(item(u"continueButton"_s)), u"Dalej (0)"_s);
        QVERIFY(!item(u"continueButton"_s)->isEnabled());
        for (const QString &row : rows)
            QVERIFY(!item(row)->property("checked").toBool());
        QCOMPARE(state->selectedCount(), 0);
    }

    void sealingShowsItIsWorking() {
        TransferSendScreenState *state = show(threeAccounts);
        quenvo::PendingResult gate;
        // Replaces the real sealing and ignores its arguments. The lambda's copy of the gate is
        // tied to the test's own, so gate.finish() below ends the wait.
        state->setSealer([gate](const QList<OtpAccount> &, const QString &, const Clock &) {
            return sealAfter(gate);
        });
        click(window(), item(u"continueButton"_s));
        QTRY_VERIFY(dialogOpen());
        QCOMPARE(text(item(u"dialogTitle"_s)), u"Przenieść konta (3)?"_s);
        QCOMPARE(text(item(u"dialogText"_s)),
                 u"Kto zobaczy kody QR lub dostanie plik ORAZ pozna kod transferu, może "
                 u"skopiować te konta. Pokazuj je tylko na swoim drugim urządzeniu."_s);
        // Cancelling comes first and must start no sealing. Waiting until the dialog is gone makes
        // sure that the next dialogOpen() sees the second dialog.
        click(window(), item(u"cancelButton"_s));
        QTRY_VERIFY(dialogGone());
        QVERIFY(!state->busy());

        click(window(), item(u"continueButton"_s));
        QTRY_VERIFY(dialogOpen());
        click(window(), item(u"confirmButton"_s));
        // The gate is still closed, so the busy look holds still and the checks below cannot race
        // with the end of the sealing.
        QTRY_COMPARE(text(item(u"continueButton"_s)), u"Szyfrowanie…"_s);
        QVERIFY(!item(u"continueButton"_s)->isEnabled());
        QVERIFY(isShown(item(u"sealingIndicator"_s)));
        QVERIFY(!item(u"row_konto-1"_s)->isEnabled());
        QCOMPARE(description(item(u"row_konto-1"_s)), u"Niedostępne"_s);
        // The value does not matter, since sealAfter() drops it; finishing the gate is what lets
        // the sealing return.
        gate.finish(QVariant());
        QTRY_VERIFY(state->showingResult());
        QTRY_VERIFY(!isShown(item(u"continueButton"_s)));
        QVERIFY(!isShown(item(u"pickerText"_s)));
        // The row must not even be found: findItem() does not look under hidden items. The button
        // and the text above may still be found, so they are checked with isShown().
        QVERIFY(!item(u"row_konto-1"_s));
    }

    void resultView() {
        // One account fits in a single frame, which is what keeps the frame counter hidden below.
        TransferSendScreenState *state = show(threeAccounts.mid(0, 1));
        sealInWindow(state);
        QCOMPARE(text(item(u"codeTitle"_s)), u"Kod transferu"_s);
        QQuickItem *code = item(u"codeText"_s);
        QCOMPARE(text(code), state->code());
        QCOMPARE(code->property("font").value<QFont>().letterSpacing(), 4.0);
        QVERIFY(code->property("readOnly").toBool());
        QVERIFY(code->property("selectByMouse").toBool());
        // Splitting on an empty string yields the single characters plus an empty part at both
        // ends, which SkipEmptyParts drops. A code "AB2" is thus announced as "A B 2", character
        // by character.
        QCOMPARE(accessibleName(code),
                 u"Kod transferu: "_s +
                     state->code().split(QString(), Qt::SkipEmptyParts).join(u' '));
        QCOMPARE(text(item(u"instructions"_s)), state->instructions());
        // Only the form of the time is checked, from 00:00 to 23:59 with a closing full stop:
        // "Ważne do 09:05." matches, "Ważne do 24:00." does not.
        QVERIFY(QRegularExpression(u"Ważne do ([01][0-9]|2[0-3]):[0-5][0-9]\\.$"_s)
                    .match(state->instructions())
                    .hasMatch());
        QCOMPARE(accessibleName(item(u"qrCode"_s)), u"Kod QR"_s);
        QCOMPARE(item(u"qrCode"_s)->property("text").toString(), state->currentFrame());
        QCOMPARE(state->frameCount(), 1);
        QVERIFY(!isShown(item(u"frameCounter"_s)));
        QCOMPARE(text(item(u"saveButton"_s)), u"Zapisz jako plik (np. dla komputera bez kamery)"_s);
        QCOMPARE(accessibleName(item(u"saveButton"_s)),
                 u"Zapisz jako plik (np. dla komputera bez kamery)"_s);

        QCOMPARE(tabOrder(), (QStringList{u"backButton"_s, u"codeText"_s, u"saveButton"_s}));
        // The code is selected and copied from the keyboard.
        code->forceActiveFocus(Qt::TabFocusReason);
        QTest::keySequence(window(), QKeySequence::SelectAll);
        QTest::keySequence(window(), QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), state->code());
        // The clipboard is shared by the whole application, so the code is not left there for
        // whatever runs next.
        QGuiApplication::clipboard()->clear();
    }

    // What the item draws is what a camera sees: every frame of a three-frame package, read
    // back from the window by zxing, joins to the sealed text. The modules are whole device
    // pixels (no grey anywhere), as large as the code's 260 px leave room for.
    void qrFramesReadBack() {
        TransferSendScreenState *state = show(accountsForThreeFrames());
        sealInWindow(state);
        // The loop below reads exactly three frames. On failure the payload size is printed, which
        // helps to adjust accountsForThreeFrames().
        QVERIFY2(state->frameCount() == 3, qPrintable(QString::number(state->payload()->size())));
        QTRY_VERIFY(isShown(item(u"frameCounter"_s)));

        QQuickItem *card = item(u"qrCard"_s);
        QQuickItem *qr = item(u"qrCode"_s);
        // The sizes nest: 260 px for the code, 10 px of quiet zone on each side make 280, and 12
        // px of card on each side make 304.
        QCOMPARE(card->size(), QSizeF(304, 304));
        QCOMPARE(qr->size(), QSizeF(280, 280));
        quenvo::QrFrameCollector collector;
        QStringList counters;
        for (int frame = 0; frame < 3; ++frame) {
            // The fake clock is moved only at the end of the loop body, so the frame cannot change
            // between this check and the grab.
            QCOMPARE(state->frameIndex(), frame);
            QTRY_COMPARE(qr->property("text").toString(), state->frames().at(frame));
            counters.append(text(item(u"frameCounter"_s)));
            const QImage shot = window()->grabWindow();
            // In device pixels, though the software renderer's grab does not say so.
            const qreal ratio = window()->effectiveDevicePixelRatio();
            // The conversions below multiply by the ratio, so they hold only if the grab really is
            // in device pixels.
            QCOMPARE(shot.size(), window()->size() * ratio);
            // The card without its edge pixels, which may lie between device pixels.
            const QRectF area = card->mapRectToScene(QRectF(QPointF(), card->size()));
            const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio)
                                     .toAlignedRect()
                                     .adjusted(1, 1, -1, -1);
            const QImage drawn = shot.copy(pixels);

            const Drawn seen = examine(drawn);
            QCOMPARE(seen.grey, 0);
            const int modules = qr->property("modules").toInt();
            // 21 modules a side is the smallest QR code. The check also keeps a zero out of the
            // divisions below.
            QVERIFY(modules >= 21);
            // The finder patterns in three corners touch all four sides of a QR code, so the
            // rectangle of black pixels is the size of the whole code.
            QCOMPARE(seen.dark.width(), seen.dark.height());
            QCOMPARE(seen.dark.width() % modules, 0);
            // The room in device pixels, with the quiet zone rounded up: 280 - 2 * 10 = 260 at
            // ratio 1, and 350 - 2 * 13 = 324 at ratio 1.25.
            const int room = qRound(280 * ratio) - 2 * int(std::ceil(10 * ratio));
            // Integer division gives the largest whole module size that fits: 45 modules in 260 px
            // get 5 px each, so the code is 225 px wide.
            QCOMPARE(seen.dark.width() / modules, room / modules);
            // The white around the code: the card's 12 px and at least the 10 px quiet zone.
            const int margin = int(std::floor(22 * ratio)) - 2;
            // At ratio 1 the margin is 22 - 2 = 20 px, which allows for the trimmed edge pixel and
            // one more for rounding. QRect::right() is the last column inside the rectangle, hence
            // the "- 1" on the far sides.
            QVERIFY2(seen.dark.left() >= margin && seen.dark.top() >= margin &&
                         drawn.width() - 1 - seen.dark.right() >= margin &&
                         drawn.height() - 1 - seen.dark.bottom() >= margin,
                     qPrintable(u"code at %1,%2 %3 px in %4 px"_s.arg(seen.dark.left())
                                    .arg(seen.dark.top())
                                    .arg(seen.dark.width())
                                    .arg(drawn.width())));

            const std::optional<QString> read = quenvo::decodeQrFromImage(png(drawn));
            QVERIFY(read);
            QCOMPARE(*read, state->frames().at(frame));
            QVERIFY(collector.add(*read));
            // 1.5 s of fake time brings the next frame. The third step goes from the last frame
            // back to the first, which the final check on frameIndex() confirms.
            _services->time.advance(1500ms);
        }
        QCOMPARE(counters,
                 (QStringList{u"Kod 1 z 3 (zmienia się sam)"_s, u"Kod 2 z 3 (zmienia się sam)"_s,
                              u"Kod 3 z 3 (zmienia się sam)"_s}));
        QVERIFY(collector.isComplete());
        QCOMPARE(collector.assemble(), *state->payload());
        QCOMPARE(state->frameIndex(), 0);
    }
};

// Supplies main() with the application object that initTestCase() uses through qGuiApp. The moc
// output is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTransferSendViews)
#include "test_transfer_send_views.moc"
