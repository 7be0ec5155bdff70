/*
 * Drives the state behind the QR scanning screen without a window: a fake camera takes the place
 * of the hardware, and a scripted host records the notices shown and the answer the screen closes
 * with. Scan installs the camera first and opens the screen after, and a test then calls the
 * state, or the scanner it owns, and compares what the host and the camera recorded. The tables
 * pair sequences of camera batches with notices and a closing answer, and camera errors with the
 * text shown for them.
 */
#include "scan/scan_qr_screen_state.h"
#include "screen_fixture.h"
#include "support/fake_camera_scanner.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::QrScanner;
using quenvo::ScanQrScreenState;
using quenvo::platform::CameraError;
using quenvo::test::FakeCameraScanner;
using quenvo::test::ScreenFixture;

namespace {

const QString authLink = u"otpauth://totp/Bank:jan@example.com?secret=JBFHX9CSUMMI2IFV"_s;
const QString notAuthenticator = u"To nie jest kod QR do uwierzytelniania"_s;

// The screen is declared last, so it is destroyed first, while the camera, the services and the
// host it was attached to still exist.
struct Scan : ScreenFixture {
    std::shared_ptr<FakeCameraScanner> cameras = std::make_shared<FakeCameraScanner>();
    std::unique_ptr<ScanQrScreenState> screen;

    explicit Scan(bool withCameras = true) {
        // Has to come before open(): the camera is already counted as open when this constructor
        // returns, so a scanner set later would be missed.
        if (withCameras) services->setCameras(cameras);
        screen = open<ScanQrScreenState>();
    }

    QStringList notices() const {
        QStringList messages;
        for (const auto &notice : host.notices)
            messages.append(notice.message);
        return messages;
    }
    // The answer the screen closed with; "<open>" while it is shown.
    QString closedWith() const {
        // Keeps three outcomes apart: no answer yet, an answer without a value, as after back(),
        // and an answer holding the scanned text.
        if (host.screenAnswers.isEmpty()) return u"<open>"_s;
        const std::optional<QVariant> &answer = host.screenAnswers.first();
        return answer ? answer->toString() : u"<none>"_s;
    }
};

// A null string becomes a Code without text. The test is isNull(), so an empty but non-null string
// would be passed on as text.
QrScanner::Batch batch(const QStringList &texts) {
    QrScanner::Batch codes;
    for (const QString &text : texts)
        codes.append(text.isNull() ? QrScanner::Code() : QrScanner::Code(text));
    return codes;
}

} // namespace

using Batches = QList<QStringList>;

class TestScanQrScreenState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    // Batches as the camera reports them: the notices shown and what the screen closed with.
    void detections_data() {
        QTest::addColumn<Batches>("batches");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QString>("closedWith");
        // The link is recognised behind a space, a line break and a tab, and the row expects the
        // padded text itself back, so the caller receives it untrimmed.
        const QString padded = u" \n\t"_s + authLink + u"  "_s;
        const QString capitals = u"OTPAUTH://totp/Bank?secret=JBFHX9CSUMMI2IFV"_s;
        const QString web = u"https://example.com"_s;
        const QString other = u"WIFI:S:home;;"_s;
        const QString migration = u"otpauth-migration://offline?data=CjEKCkhlbGxvId"_s;
        QTest::newRow("link") << Batches{{authLink}} << QStringList{} << authLink;
        QTest::newRow("white space first, untrimmed result")
            << Batches{{padded}} << QStringList{} << padded;
        QTest::newRow("scheme in capitals") << Batches{{capitals}} << QStringList{} << capitals;
        QTest::newRow("migration link") << Batches{{migration}} << QStringList{} << migration;
        // A refused code does not end the batch: it brings its notice, and the link after it still
        // closes the screen.
        QTest::newRow("wrong code before a link in one batch")
            << Batches{{web, authLink}} << QStringList{notAuthenticator} << authLink;
        QTest::newRow("code without text is skipped")
            << Batches{{QString(), authLink}} << QStringList{} << authLink;
        QTest::newRow("same wrong code held up: one notice")
            << Batches{{web}, {web}, {web}, {web, web}} << QStringList{notAuthenticator}
            << u"<open>"_s;
        // A code is compared with the last refused one, not with all seen so far: web, web, other,
        // other, web gives three notices for five batches.
        QTest::newRow("another wrong code, then back to the first")
            << Batches{{web}, {web}, {other}, {other}, {web}}
            << QStringList{notAuthenticator, notAuthenticator, notAuthenticator} << u"<open>"_s;
        QTest::newRow("nothing after acceptance")
            << Batches{{authLink}, {web}, {capitals}} << QStringList{} << authLink;
        QTest::newRow("link inside other text is no link")
            << Batches{{u"see otpauth://totp/x"_s}} << QStringList{notAuthenticator} << u"<open>"_s;
    }
    void detections() {
        QFETCH(Batches, batches);
        QFETCH(QStringList, notices);
        QFETCH(QString, closedWith);
        Scan s;
        for (const QStringList &texts : batches)
            s.screen->onDetect(batch(texts));
        QCOMPARE(s.notices(), notices);
        QCOMPARE(s.closedWith(), closedWith);
        QCOMPARE(s.host.closedScreens.size(), closedWith == u"<open>"_s ? 0 : 1);
        QCOMPARE(s.screen->handled(), closedWith != u"<open>"_s);
        // Every notice replaces the one on screen, for 4 seconds.
        for (const auto &notice : s.host.notices) {
            QVERIFY(!notice.queued);
            QCOMPARE(notice.duration, std::chrono::milliseconds(4000));
        }
    }

    // The camera is opened with the screen and released with it; back closes without a
    // result.
    void cameraLivesWithTheScreen() {
        Scan s;
        QCOMPARE(s.cameras->state->open, 1);
        QVERIFY(s.screen->cameraError().isEmpty());
        s.screen->back();
        QCOMPARE(s.closedWith(), u"<none>"_s);
        // `open` counts the sessions held now and `opened` those opened in all, so 0 and 1 show
        // one session that was released.
        s.screen.reset();
        QCOMPARE(s.cameras->state->open, 0);
        QCOMPARE(s.cameras->state->opened, 1);
    }

    // The error view's text for what the scanner says, and for a platform without cameras.
    void cameraErrors_data() {
        QTest::addColumn<bool>("withCameras");
        QTest::addColumn<CameraError>("error");
        QTest::addColumn<QString>("text");
        const QString failed =
            u"Nie udało się uruchomić aparatu. Dodaj konto, wpisując klucz ręcznie."_s;
        QTest::newRow("works") << true << CameraError::none << QString();
        QTest::newRow("refused")
            << true << CameraError::accessDenied
            << u"Brak dostępu do aparatu. Sprawdź, czy inny program go nie używa, albo dodaj "
               u"konto, wpisując klucz ręcznie."_s;
        QTest::newRow("failed") << true << CameraError::failed << failed;
        // There is no scanner to report an error here, so `none` has no effect and the text is
        // that of a failed start.
        QTest::newRow("no camera scanner") << false << CameraError::none << failed;
    }
    void cameraErrors() {
        QFETCH(bool, withCameras);
        QFETCH(CameraError, error);
        QFETCH(QString, text);
        auto cameras = std::make_shared<FakeCameraScanner>();
        // Set before the screen opens, because cameraError() is read straight after, with no turn
        // of the event loop between.
        cameras->state->error = error;
        ScreenFixture f;
        if (withCameras) f.services->setCameras(cameras);
        auto screen = f.open<ScanQrScreenState>();
        QCOMPARE(screen->cameraError(), text);
        QCOMPARE(screen->scanner()->failed(), !text.isEmpty());
    }

    // The torch switches where the camera has one; elsewhere the button does nothing.
    void torch_data() {
        QTest::addColumn<bool>("hasTorch");
        QTest::newRow("with torch") << true;
        QTest::newRow("without") << false;
    }
    void torch() {
        QFETCH(bool, hasTorch);
        Scan s;
        // Set when the session is already open. A scanner that remembered the value from opening
        // would fail one of the two rows.
        s.cameras->state->torch = hasTorch;
        QrScanner *scanner = s.screen->scanner();
        QCOMPARE(scanner->hasTorch(), hasTorch);
        QVERIFY(!scanner->torchOn());
        scanner->toggleTorch();
        QCOMPARE(scanner->torchOn(), hasTorch);
        scanner->toggleTorch();
        QVERIFY(!scanner->torchOn());
    }
};

QTEST_GUILESS_MAIN(TestScanQrScreenState)
#include "test_scan_qr_screen_state.moc"
