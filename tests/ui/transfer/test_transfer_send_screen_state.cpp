/*
 * Tests the state object of the transfer sending screen without any view: ticking accounts,
 * confirming, sealing, cycling through QR frames and saving to a file. Most tests swap the sealing
 * for a scripted coroutine that records what it was given in a struct shared with the test and
 * answers from the same struct. Replies from the user are queued on a fake host before the flow
 * asks for them, and the host's requests and notices are read back afterwards. Time moves only
 * when a test advances the fake clock or the clock is read. Two tests keep the real sealing and
 * open the resulting package again.
 */
#include "core/base32.h"
#include "core/json.h"
#include "core/packages.h"
#include "core/qr_frames.h"
#include "core/sealed_box.h"
#include "framework/pending_result.h"
#include "screen_fixture.h"
#include "transfer/transfer_send_screen_state.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <exception>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::Clock;
using quenvo::DateTime;
using quenvo::OtpAccount;
using quenvo::PendingResult;
using quenvo::TransferAccountModel;
using quenvo::TransferSendScreenState;
using quenvo::test::FakeServices;
using quenvo::test::FakeUiHost;
using quenvo::test::runTask;

namespace {

OtpAccount account(const QString &issuer, const QString &name) {
    // Each call draws a new id, so two accounts with the same issuer and name are still different
    // accounts. Comparisons must therefore use the stored objects, not freshly made ones.
    return OtpAccount(OtpAccount::newId(), issuer, name,
                      quenvo::Base32::decode(u"JBSWY3DPEHPK3PXP"), quenvo::OtpType::totp,
                      quenvo::OtpAlgorithm::sha1, 6, 30, 0);
}

// What a scripted sealing was given and answers. With a gate it waits until the test opens it.
struct SealScript {
    // Counted when sealing begins, not when it ends. A test that waits for 1 knows the coroutine
    // has started and, with a gate, is parked there.
    int calls = 0;
    QList<OtpAccount> accounts;
    QString code;
    std::optional<DateTime> readAt;
    // Short enough for a single QR frame. Tests that need more frames put in a longer text.
    QString sealed = u"A"_s.repeated(100);
    // Null means that sealing succeeds.
    std::exception_ptr error;
    std::optional<PendingResult> gate;
};

// The parameters are taken by value because a coroutine keeps copies of them in its frame. The
// shared pointer thus keeps the script alive while the coroutine is suspended, even when the
// screen that started it has been destroyed. A reference could dangle after the co_await.
QCoro::Task<QString> scriptedSeal(std::shared_ptr<SealScript> script, QList<OtpAccount> accounts,
                                  QString code, Clock clock) {
    // The call and its arguments are recorded before the gate and before the error, so a sealing
    // that waits or fails can be inspected too.
    ++script->calls;
    script->accounts = std::move(accounts);
    script->code = std::move(code);
    script->readAt = clock();
    if (script->gate) {
        // The coroutine waits on its own copy, which finishes together with the one in the script
        // that the test holds.
        PendingResult gate = *script->gate;
        co_await gate;
    }
    // Raised after the gate, so a script with both a gate and an error fails only once the gate is
    // opened.
    if (script->error) std::rethrow_exception(script->error);
    // A copy: co_return moves from what it is given.
    QString sealed = script->sealed;
    co_return sealed;
}

// The lambda is a plain function that passes its captured pointer on to the coroutine. If it were
// the coroutine itself, it would reach the capture through the closure after resuming, and the
// closure may be gone by then.
TransferSendScreenState::Sealer sealerOf(const std::shared_ptr<SealScript> &script) {
    return [script](QList<OtpAccount> accounts, QString code, Clock clock) {
        return scriptedSeal(script, std::move(accounts), std::move(code), std::move(clock));
    };
}

// Reads a cell through data() and a role, the way a view does.
QVariant row(const TransferAccountModel &model, int index, TransferAccountModel::Role role) {
    return model.data(model.index(index), role);
}

// Lets flows that resume from the event loop run to their end.
void settle() {
    // One resumed step can post the event that resumes the next, so a single pass may not be
    // enough. This serves tests where nothing should happen and there is no condition to wait for.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The "expires" sealed into a transfer package.
DateTime sealedExpiry(const QString &payload, const QString &code) {
    // The package is sealed under the normalised code, while callers pass the code as the screen
    // shows it, so it is normalised here first.
    const QByteArray content = runTask(quenvo::openWithPassword(
        payload, quenvo::normalizeTransferCode(code), quenvo::packages::transferFormat.toString()));
    const std::optional<quenvo::Json> package = quenvo::json::parse(content);
    // QVERIFY returns from the function without a value, which a helper returning DateTime cannot
    // do. qFatal ends the whole run instead.
    if (!package) qFatal("not a package");
    const std::optional<DateTime> expires =
        DateTime::parseIso8601(quenvo::json::fromUtf8(package->at("expires").get<std::string>()));
    if (!expires) qFatal("no expiry");
    return *expires;
}

const QString confirmWarning =
    u"Kto zobaczy kody QR lub dostanie plik ORAZ pozna kod transferu, może skopiować te konta. "
    u"Pokazuj je tylko na swoim drugim urządzeniu."_s;
const QString savedNotice =
    u"Zapisano plik. Przenieś go na drugie urządzenie i wpisz tam kod transferu."_s;

} // namespace

class TestTransferSendScreenState : public QObject {
    Q_OBJECT

    std::unique_ptr<quenvo::test::ScreenFixture> _f;
    // The sealer reads the script when it is called, so a test may still change the text, error or
    // gate after open().
    std::shared_ptr<SealScript> _script;
    // Opened by the fixture and reset before it in cleanup(). Some tests reset it themselves in
    // the middle, to see what closing the screen leaves behind.
    std::unique_ptr<TransferSendScreenState> _screen;
    // Read back from the repository after loading, so ids and order are those the screen works
    // with.
    QList<OtpAccount> _accounts;

    FakeUiHost &host() { return _f->host; }
    TransferSendScreenState &screen() { return *_screen; }

    // The screen over `accounts`, sealing by script.
    void open(const QList<OtpAccount> &accounts) {
        _f->loadAccounts(accounts);
        _accounts = _f->repository.accounts();
        _screen = _f->open<TransferSendScreenState>();
        _screen->setSealer(sealerOf(_script));
    }
    // "Dalej", the confirmation answered with `answer`, and sealing to its end.
    void confirmAndSeal(std::optional<QVariant> answer = QVariant(true)) {
        // The answer has to be queued before the flow runs: true confirms, false cancels, and an
        // empty optional stands for a dialog that was dismissed. runTask() waits for the flow's
        // end, so a script with an unopened gate would block here. Gated tests use
        // continueClicked() instead.
        host().answers.push_back(std::move(answer));
        runTask(screen().generate());
    }
    QStringList notices() const {
        QStringList messages;
        for (const auto &notice : _f->host.notices)
            messages.append(notice.message);
        return messages;
    }

private Q_SLOTS:
    void init() {
        // No screen is opened here, because each test first chooses the accounts it is opened
        // with.
        _f = std::make_unique<quenvo::test::ScreenFixture>();
        _script = std::make_shared<SealScript>();
    }
    void cleanup() {
        _screen.reset();
        _f.reset();
    }
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    void everyAccountTickedAtFirst() {
        open({account(u"GitHub"_s, u"jan"_s), account(u"Bank"_s, u"konto"_s),
              account(u"Poczta"_s, u"jan@example.com"_s)});
        const TransferAccountModel &model = *screen().accounts();
        QCOMPARE(model.rowCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(row(model, i, TransferAccountModel::AccountIdRole).toString(),
                     _accounts[i].id());
            QVERIFY(row(model, i, TransferAccountModel::SelectedRole).toBool());
        }
        QCOMPARE(screen().continueText(), u"Dalej (3)"_s);
        QVERIFY(screen().canContinue());
        QVERIFY(!screen().showingResult());

        screen().toggle(_accounts[1].id());
        QVERIFY(!row(model, 1, TransferAccountModel::SelectedRole).toBool());
        QCOMPARE(screen().continueText(), u"Dalej (2)"_s);
        screen().toggle(_accounts[1].id());
        QVERIFY(row(model, 1, TransferAccountModel::SelectedRole).toBool());
        // All three are ticked again at this point, so one toggle each leaves none.
        for (const OtpAccount &each : std::as_const(_accounts))
            screen().toggle(each.id());
        QCOMPARE(screen().continueText(), u"Dalej (0)"_s);
        QVERIFY(!screen().canContinue());

        // Nothing to send: neither the button nor the flow asks anything.
        screen().continueClicked();
        runTask(screen().generate());
        QVERIFY(host().requests.isEmpty());
        QCOMPARE(_script->calls, 0);
    }

    void rowTitles_data() {
        // The issuer is the title and the name the subtitle. Without an issuer the name moves up
        // to the title, and the subtitle stays empty so that the name is not shown twice.
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("issuer and name") << u"GitHub"_s << u"jan"_s << u"GitHub"_s << u"jan"_s;
        QTest::newRow("empty issuer: the name, no subtitle")
            << QString() << u"jan@example.com"_s << u"jan@example.com"_s << QString();
        QTest::newRow("empty name: no subtitle")
            << u"Bank"_s << QString() << u"Bank"_s << QString();
    }
    void rowTitles() {
        QFETCH(QString, issuer);
        QFETCH(QString, name);
        open({account(issuer, name)});
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QCOMPARE(row(*screen().accounts(), 0, TransferAccountModel::TitleRole).toString(), title);
        QCOMPARE(row(*screen().accounts(), 0, TransferAccountModel::SubtitleRole).toString(),
                 subtitle);
    }

    void confirmsBeforeSealingTheTickedAccounts() {
        open({account(u"GitHub"_s, u"jan"_s), account(u"Bank"_s, u"konto"_s),
              account(u"Poczta"_s, u"jan@example.com"_s)});
        // Unticks the middle one of three, so the sealed list must skip it and still keep the
        // order of the others.
        screen().toggle(_accounts[1].id());
        confirmAndSeal();
        QCOMPARE(host().requests.size(), 1);
        const FakeUiHost::Request &asked = host().requests.first();
        QCOMPARE(asked.component, quenvo::Component::confirmDialog);
        QCOMPARE(asked.properties.value(u"title"_s).toString(), u"Przenieść konta (2)?"_s);
        QCOMPARE(asked.properties.value(u"text"_s).toString(), confirmWarning);
        QCOMPARE(asked.properties.value(u"cancelText"_s).toString(), u"Anuluj"_s);
        QCOMPARE(asked.properties.value(u"confirmText"_s).toString(), u"Dalej"_s);

        QCOMPARE(_script->calls, 1);
        QCOMPARE(_script->accounts, (QList<OtpAccount>{_accounts[0], _accounts[2]}));
        QVERIFY(!screen().busy());
        QVERIFY(screen().showingResult());
        // The code on the screen has to be the very one handed to the sealer, or the other device
        // could not open the package.
        QCOMPARE(screen().code(), _script->code);
        QCOMPARE(screen().payload(), std::optional(_script->sealed));
        QCOMPARE(screen().frameCount(), 1);
        quenvo::QrFrameCollector collector;
        collector.add(screen().currentFrame());
        // The frame wraps the payload in a header of its own, so it is compared after a collector
        // has put it back together.
        QCOMPARE(collector.assemble(), _script->sealed);
    }

    void cancelledConfirmationSealsNothing_data() {
        QTest::addColumn<std::optional<QVariant>>("answer");
        // A pressed Anuluj is a value that is false, while a dismissed dialog gives no value at
        // all. The flow must treat both as a refusal.
        QTest::newRow("Anuluj") << std::optional<QVariant>(QVariant(false));
        QTest::newRow("dismissed") << std::optional<QVariant>();
    }
    void cancelledConfirmationSealsNothing() {
        QFETCH(std::optional<QVariant>, answer);
        open({account(u"GitHub"_s, u"jan"_s), account(u"Bank"_s, u"konto"_s)});
        screen().toggle(_accounts[0].id());
        confirmAndSeal(answer);
        QCOMPARE(host().requests.size(), 1);
        QCOMPARE(_script->calls, 0);
        QVERIFY(!screen().showingResult());
        QVERIFY(!screen().busy());
        // The ticks stay as the user left them: the first off, the second on.
        QVERIFY(!screen().isSelected(_accounts[0].id()));
        QVERIFY(screen().isSelected(_accounts[1].id()));
        QCOMPARE(screen().continueText(), u"Dalej (1)"_s);
        QVERIFY(notices().isEmpty());
    }

    // While sealing the button says so and takes no click, and the ticks stay as they were.
    void busyWhileSealing() {
        open({account(u"GitHub"_s, u"jan"_s), account(u"Bank"_s, u"konto"_s)});
        // Set before the click, since the script looks for a gate as soon as sealing starts.
        _script->gate = PendingResult();
        host().answers.push_back(QVariant(true));
        // Starts the flow and returns, which lets the test look at the screen while sealing is
        // still waiting.
        screen().continueClicked();
        QTRY_COMPARE(_script->calls, 1);
        QVERIFY(screen().busy());
        QCOMPARE(screen().continueText(), u"Szyfrowanie…"_s);
        QVERIFY(!screen().canContinue());
        // The account was ticked, so a toggle that took effect would untick it.
        screen().toggle(_accounts[0].id());
        QVERIFY(screen().isSelected(_accounts[0].id()));
        screen().continueClicked();
        settle();
        // A second run of the flow would have asked for confirmation again.
        QCOMPARE(host().requests.size(), 1);

        // The value is ignored; finishing is what lets the sealing go on.
        _script->gate->finish(QVariant());
        QTRY_VERIFY(screen().showingResult());
        QVERIFY(!screen().busy());
        QCOMPARE(_script->calls, 1);
    }

    void failedSealingReturnsToTheSelection() {
        open({account(u"GitHub"_s, u"jan"_s), account(u"Bank"_s, u"konto"_s)});
        screen().toggle(_accounts[1].id());
        // Stored now and thrown inside the sealing coroutine, so it reaches the screen through its
        // co_await, as a real failure would.
        _script->error = std::make_exception_ptr(std::runtime_error("out of memory"));
        confirmAndSeal();
        QCOMPARE(_script->calls, 1);
        QCOMPARE(notices(), QStringList{u"Nie udało się zaszyfrować kont."_s});
        QVERIFY(!screen().busy());
        QVERIFY(!screen().showingResult());
        QCOMPARE(screen().continueText(), u"Dalej (1)"_s);
        QVERIFY(screen().canContinue());
        QVERIFY(!screen().isCycling());

        // The next attempt can succeed.
        _script->error = nullptr;
        confirmAndSeal();
        QVERIFY(screen().showingResult());
    }

    void oneFrameStartsNoTimer() {
        open({account(u"GitHub"_s, u"jan"_s)});
        // Exactly one full chunk, the longest text that still fits into one frame.
        _script->sealed = u"B"_s.repeated(quenvo::qrFrames::chunkSize);
        // Timers are compared with this earlier count, so those already pending do not matter.
        const int timersBefore = _f->time.pendingTimers();
        confirmAndSeal();
        QCOMPARE(screen().frameCount(), 1);
        QCOMPARE(screen().frameCounter(), QString());
        QVERIFY(!screen().isCycling());
        QCOMPARE(_f->time.pendingTimers(), timersBefore);
        const QString frame = screen().currentFrame();
        // Long enough for six changes at the 1.5 s pace of a cycling set.
        _f->time.advance(10s);
        QCOMPARE(screen().currentFrame(), frame);
    }

    void threeFramesCycle() {
        open({account(u"GitHub"_s, u"jan"_s)});
        // One character more than two full chunks, so the third frame carries a single character.
        _script->sealed = u"C"_s.repeated(2 * quenvo::qrFrames::chunkSize + 1);
        const int timersBefore = _f->time.pendingTimers();
        confirmAndSeal();
        QCOMPARE(screen().frameCount(), 3);
        QVERIFY(screen().isCycling());
        QCOMPARE(_f->time.pendingTimers(), timersBefore + 1);

        QList<int> shown{screen().frameIndex()};
        QStringList counters{screen().frameCounter()};
        // Each round stops 1 ms short of 1.5 s, where the frame must not have changed, and then
        // takes the last millisecond, where it must. From index 0 the four rounds give 1, 2, 0, 1,
        // so the wrap from the last frame to the first is covered.
        for (int tick = 0; tick < 4; ++tick) {
            _f->time.advance(1499ms);
            QCOMPARE(screen().frameIndex(), shown.last());
            _f->time.advance(1ms);
            shown.append(screen().frameIndex());
            counters.append(screen().frameCounter());
            QCOMPARE(screen().currentFrame(), screen().frames().at(shown.last()));
        }
        QCOMPARE(shown, (QList<int>{0, 1, 2, 0, 1}));
        QCOMPARE(counters,
                 (QStringList{u"Kod 1 z 3 (zmienia się sam)"_s, u"Kod 2 z 3 (zmienia się sam)"_s,
                              u"Kod 3 z 3 (zmienia się sam)"_s, u"Kod 1 z 3 (zmienia się sam)"_s,
                              u"Kod 2 z 3 (zmienia się sam)"_s}));

        // The timer goes with the screen.
        _screen.reset();
        QCOMPARE(_f->time.pendingTimers(), timersBefore);
        // A timer left behind would now fire more than three times into a destroyed screen.
        _f->time.advance(5s);
    }

    void closedDuringSealingTouchesNothing() {
        open({account(u"GitHub"_s, u"jan"_s)});
        _script->gate = PendingResult();
        // Three frames, so a result still applied after closing would start the cycling timer and
        // show up in the timer count.
        _script->sealed = u"D"_s.repeated(3 * quenvo::qrFrames::chunkSize);
        const int timersBefore = _f->time.pendingTimers();
        host().answers.push_back(QVariant(true));
        screen().continueClicked();
        QTRY_COMPARE(_script->calls, 1);
        // Destroyed while its sealing waits at the gate. The gate is opened only afterwards, so
        // the flow resumes with no screen behind it.
        _screen.reset();
        _script->gate->finish(QVariant());
        settle();
        QVERIFY(notices().isEmpty());
        QCOMPARE(_f->time.pendingTimers(), timersBefore);
        QCOMPARE(host().requests.size(), 1);
        QCOMPARE(_f->repository.accounts(), _accounts);
    }

    // The package and the screen agree on its end, however long sealing takes; the time is
    // the Polish 24-hour one.
    void validUntilIsThePackagesExpiry_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("shown");
        // The expiry is ten minutes after the first reading: 06:55:30Z becomes 07:05:30Z, which is
        // 08:05 in Polish winter time. Had the screen read the clock a second time, 45 s later, it
        // would come to 08:06. The summer row does the same with two hours' offset.
        QTest::newRow("morning, winter") << u"2024-03-01T06:55:30Z"_s << u"08:05"_s;
        QTest::newRow("afternoon, summer") << u"2024-07-01T12:00:30Z"_s << u"14:10"_s;
        // 22:59:59.999Z plus ten minutes is 00:09:59.999 in Poland on the next day. The seconds
        // are cut off, not rounded up to 00:10.
        QTest::newRow("past midnight") << u"2023-11-14T22:59:59.999Z"_s << u"00:09"_s;
    }
    void validUntilIsThePackagesExpiry() {
        QFETCH(QString, start);
        QFETCH(QString, shown);
        // Every reading of the clock is 45 s later than the one before.
        auto readings = std::make_shared<int>(0);
        // The counter is shared, so copies of the clock go on counting together. Reading n gives
        // the start plus 45 s times n: 0, 45, 90 and so on.
        const DateTime first = *DateTime::parseIso8601(start);
        const Clock clock = [readings, first] {
            return first.addSeconds(qint64(45) * (*readings)++);
        };
        FakeServices services(FakeServices::Start::locked, false, nullptr, clock);
        services.loadAccounts({account(u"GitHub"_s, u"jan"_s)});
        FakeUiHost host;
        host.answers.push_back(QVariant(true));
        // Declared after the services and the host it is attached to, so it is destroyed before
        // them.
        TransferSendScreenState sending;
        sending.attach(*services.services, host);
        // The first reading is the one sealing makes.
        *readings = 0;
        runTask(sending.generate());
        QVERIFY(sending.showingResult());
        QVERIFY(sending.validUntil().has_value());

        const DateTime expires = sealedExpiry(*sending.payload(), sending.code());
        // The two compare as moments because they are in different zones: the screen's value is
        // local, as the next check requires.
        QVERIFY(sending.validUntil()->isAtSameMomentAs(expires));
        QVERIFY(!sending.validUntil()->isUtc());
        QCOMPARE(sending.instructions(),
                 u"Na drugim urządzeniu wybierz „Odbierz konta”, zeskanuj kody QR lub otwórz "
                 u"plik i przepisz ten kod. Ważne do "_s +
                     shown + u"."_s);
    }

    // The code shown opens what the frames and the file carry, to exactly the ticked accounts.
    void realPackageOpensWithTheShownCode() {
        // Enough accounts for a package that needs at least two frames.
        QList<OtpAccount> many;
        for (int i = 0; i < 12; ++i)
            many.append(account(u"Serwis %1"_s.arg(i), u"konto%1@example.com"_s.arg(i)));
        _f->loadAccounts(many);
        _accounts = _f->repository.accounts();
        // Opened directly, because open() would put the scripted sealer in place of the real one.
        _screen = _f->open<TransferSendScreenState>();
        screen().toggle(_accounts[4].id());
        host().answers.push_back(QVariant(true));
        runTask(screen().generate());
        QVERIFY(screen().showingResult());
        // The alphabet leaves out I, L, O, 0 and 1, which are easily mistaken for one another when
        // a code is copied by hand.
        QVERIFY(QRegularExpression(u"^[A-HJKMNP-Z2-9]{5}-[A-HJKMNP-Z2-9]{5}$"_s)
                    .match(screen().code())
                    .hasMatch());
        QVERIFY(screen().frameCount() >= 2);

        quenvo::QrFrameCollector collector;
        for (const QString &frame : screen().frames())
            collector.add(frame);
        QCOMPARE(collector.assemble(), *screen().payload());
        QList<OtpAccount> expected = _accounts;
        expected.removeAt(4);
        const QList<OtpAccount> opened = runTask(
            quenvo::openTransfer(*screen().payload(), screen().code().toLower(), _f->time.clock()));
        QCOMPARE(opened, expected);
    }

    void savesThePackageAsAFile() {
        open({account(u"GitHub"_s, u"jan"_s)});
        _script->sealed = u"E"_s.repeated(1000);
        confirmAndSeal();
        const QTemporaryDir folder;
        const QString path = folder.filePath(u"konta.quenvoauth"_s);

        // An empty answer is a cancelled file dialog: the request is made, but no file is written
        // and nothing is said.
        host().files.push_back(std::nullopt);
        runTask(screen().saveFile());
        QCOMPARE(host().fileRequests.size(), 1);
        QVERIFY(host().fileRequests[0].saving);
        QCOMPARE(host().fileRequests[0].fileName, u"konta.quenvoauth"_s);
        QVERIFY(notices().isEmpty());
        QVERIFY(!QFile::exists(path));

        // The second round writes to the same path. The file must again hold just the 1000
        // characters, so saving replaces the old content rather than adding to it.
        for (int time = 0; time < 2; ++time) {
            host().files.push_back(path);
            runTask(screen().saveFile());
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), _script->sealed.toUtf8());
        }
        QCOMPARE(notices(), (QStringList{savedNotice, savedNotice}));

        // The folder "brak" does not exist, so the file cannot be created.
        host().files.push_back(folder.filePath(u"brak/konta.quenvoauth"_s));
        runTask(screen().saveFile());
        QCOMPARE(notices().last(), u"Nie udało się zapisać pliku."_s);
        // The result stays on screen after the failure, with its code and frames still at hand.
        QVERIFY(screen().showingResult());
    }
};

// No window is needed here, so the test runs on a plain QCoreApplication, which still supplies the
// event loop the flows resume from.
QTEST_GUILESS_MAIN(TestTransferSendScreenState)
#include "test_transfer_send_screen_state.moc"
