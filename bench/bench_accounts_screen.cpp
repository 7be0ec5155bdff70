// One refresh tick of the accounts screen with 1000 accounts, 100 of them on screen: the new
// second reaching the rows (codes, countdowns, labels recomputed and bound), and that plus
// the frame it causes. Both run on the UI thread; the offscreen platform renders in software.
// Beside them, the rows' model read for every row at a new second of the same time step.

#include "accounts/account_list_model.h"
#include "accounts/accounts_screen_state.h"
#include "core/crypto.h"
#include "framework/ui_setup.h"
#include "paired.h"
#include "screen_harness.h"
#include "support/fake_services.h"
#include "support/run_task.h"

#include <QGuiApplication>
#include <QQuickItem>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quenvo;
using quenvo::test::FakeServices;
using quenvo::test::runTask;
using quenvo::test::ScreenHarness;

namespace {

constexpr int accountCount = 1000;
constexpr int rowsOnScreen = 100;

// Runs the event loop until the window has shown its next frame.
void waitForFrame(QQuickWindow *window) {
    bool swapped = false;
    const QMetaObject::Connection connection =
        QObject::connect(window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
}

int tilesCreated(QQuickItem *root) {
    int count = root->objectName().startsWith(u"tile_"_s) && root->isVisible() ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        count += tilesCreated(child);
    return count;
}

// The screen over 1000 accounts in a window tall enough for 100 rows.
struct Screen {
    FakeServices services;
    std::unique_ptr<ScreenHarness> harness = std::make_unique<ScreenHarness>();
    AccountsScreenState *state = nullptr;

    Screen() {
        services.loadAccounts();
        QList<OtpAccount> accounts;
        for (int i = 0; i < accountCount; ++i)
            accounts.append(OtpAccount(OtpAccount::newId(), u"Serwis %1"_s.arg(i),
                                       u"użytkownik%1@example.pl"_s.arg(i), randomBytes(20),
                                       i % 10 ? OtpType::totp : OtpType::hotp, OtpAlgorithm::sha1,
                                       6, 30, 0));
        runTask(services.repository.importAll(accounts));
        harness->provide(*services.services);
        QQuickItem *screen = harness->show(Component::accountsScreen);
        state = qvariant_cast<AccountsScreenState *>(screen->property("screenState"));
        QQuickWindow *window = harness->window();
        QCoreApplication::processEvents();
        // Grow the window until 100 rows fit; the list keeps a few more beyond its edge.
        window->resize(420, 200 + rowsOnScreen * 94);
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
    }
    ~Screen() { harness.reset(); }
    int tiles() const { return tilesCreated(harness->window()->contentItem()); }
};

// Built once, on first use, and gone before the application object.
std::unique_ptr<Screen> shown;

Screen &screen() {
    if (!shown) shown = std::make_unique<Screen>();
    return *shown;
}

void tickToRows(benchmark::State &state) {
    Screen &s = screen();
    for (auto _ : state) {
        // Four ticks of 250 ms, the last one publishing the new second.
        s.services.time.advance(1000ms);
    }
    state.counters["tiles"] = s.tiles();
}
BENCHMARK(tickToRows)->Unit(benchmark::kMicrosecond);

void tickWithFrame(benchmark::State &state) {
    Screen &s = screen();
    QQuickWindow *window = s.harness->window();
    for (auto _ : state) {
        s.services.time.advance(1000ms);
        waitForFrame(window);
    }
    state.counters["tiles"] = s.tiles();
}
BENCHMARK(tickWithFrame)->Unit(benchmark::kMillisecond);

// The same frame without a tick, for comparison: what drawing 100 rows costs at all.
void frameOnly(benchmark::State &state) {
    Screen &s = screen();
    QQuickWindow *window = s.harness->window();
    for (auto _ : state) {
        window->update();
        waitForFrame(window);
    }
}
BENCHMARK(frameOnly)->Unit(benchmark::kMillisecond);

// 10,000 rows' codes read at a new second within one time step, as the views read them once a
// second, beside reading every row's identifier: within a step the codes are already known.
void modelCodesWithinStep(benchmark::State &state) {
    constexpr int rows = 10'000;
    QList<OtpAccount> accounts;
    for (int i = 0; i < rows; ++i)
        accounts.append(OtpAccount(OtpAccount::newId(), u"Serwis %1"_s.arg(i), u"konto%1"_s.arg(i),
                                   randomBytes(20), OtpType::totp, OtpAlgorithm::sha1, 6, 30, 0));
    AccountListModel model;
    model.setAccounts(accounts);
    constexpr qint64 step = 30'000'000;
    const qint64 stepStart = DateTime::now().microsecondsSinceEpoch() / step * step;
    auto readAll = [&model](int role) {
        for (int row = 0; row < rows; ++row)
            benchmark::DoNotOptimize(model.data(model.index(row), role));
    };
    int second = 0;
    auto nextSecond = [&] {
        // Seconds 10 to 19 of the step: the step never changes.
        model.setNow(
            DateTime::fromMicrosecondsSinceEpoch(stepStart + (10 + second++ % 10) * 1'000'000));
    };
    nextSecond();
    readAll(AccountListModel::CodeRole);
    bench::alternatePairs(
        state, 2.0,
        [&] {
            nextSecond();
            readAll(AccountListModel::CodeRole);
        },
        [&] { readAll(AccountListModel::AccountIdRole); });
}
BENCHMARK(modelCodesWithinStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    quenvo::ui::prepareApplication(application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    shown.reset();
    benchmark::Shutdown();
    return 0;
}
