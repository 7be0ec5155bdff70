#pragma once

#include "widgets/pending_result.h"
#include "widgets/ui_host.h"

#include <QList>
#include <QVariant>

#include <deque>
#include <optional>

namespace quenvo::test {

// A UiHost whose answers the test scripts. Every opened dialog, sheet or page is recorded;
// it is answered at once from `answers` (in order) or, when none is left, waits until the
// test calls answer(). Notices and closed screens are recorded too.
class FakeUiHost : public UiHost {
public:
    struct Notice {
        QString message;
        std::chrono::milliseconds duration;
    };

    std::deque<std::optional<QVariant>> answers;
    QList<Request> requests;
    QList<Notice> notices;
    QList<QObject *> closedScreens;

    QCoro::Task<std::optional<QVariant>> open(Request request) override {
        requests.append(request);
        PendingResult pending;
        if (!answers.empty()) {
            pending.finish(answers.front());
            answers.pop_front();
        } else {
            _waiting.append(pending);
        }
        co_return co_await pending;
    }
    void showNotice(QString message, std::chrono::milliseconds duration) override {
        notices.append({std::move(message), duration});
    }
    void closeScreen(QObject *screen) override { closedScreens.append(screen); }
    // Every waiting request is answered with none, as when the window discards its dialogs.
    void closeAll() override {
        ++closeAllCount;
        for (PendingResult &pending : std::exchange(_waiting, {}))
            pending.finish(std::nullopt);
    }
    int closeAllCount = 0;

    int waitingCount() const { return int(_waiting.size()); }
    // Answers the oldest request that is still waiting.
    void answer(std::optional<QVariant> value) {
        if (!_waiting.isEmpty()) _waiting.takeFirst().finish(std::move(value));
    }

    QString lastTitle() const {
        return requests.isEmpty()
                   ? QString()
                   : requests.last().properties.value(QStringLiteral("title")).toString();
    }

private:
    QList<PendingResult> _waiting;
};

} // namespace quenvo::test
