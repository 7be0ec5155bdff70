#pragma once

#include "framework/pending_result.h"
#include "framework/ui_host.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <optional>

namespace quenvo::test {

// A UiHost whose answers the test scripts. Every opened dialog, sheet or page is recorded;
// it is answered at once from `answers` (in order) or, when none is left, waits until the
// test calls answer(). Notices and finished screens are recorded too.
class FakeUiHost : public UiHost {
public:
    struct Notice {
        QString message;
        std::chrono::milliseconds duration;
        // Shown only once the notices before it have gone (queueNotice).
        bool queued = false;
    };
    // A file dialog that was opened: the open dialog's extensions and kind, or the save
    // dialog's name.
    struct FileRequest {
        bool saving = false;
        QStringList extensions;
        QString fileName;
        FileKind kind = FileKind::file;
        // Several files could be chosen.
        bool multiple = false;
    };

    std::deque<std::optional<QVariant>> answers;
    QList<Request> requests;
    // Called with each request once it is recorded and waits for its answer: lets a test act
    // as the user of what was opened (answer(), or the component's own state).
    std::function<void(const Request &)> opened;
    QList<Notice> notices;
    // The screens that closed their page, each with its answer.
    QList<QObject *> closedScreens;
    QList<std::optional<QVariant>> screenAnswers;
    // The paths the file dialogs answer, in order (none: cancelled); when none is left, a
    // dialog waits until the test calls answerFile().
    std::deque<std::optional<QString>> files;
    // What the dialogs for several files answer, in order (empty: cancelled); when none is
    // left, such a dialog waits until the test calls answerFiles().
    std::deque<QStringList> fileSets;
    QList<FileRequest> fileRequests;

    QCoro::Task<std::optional<QVariant>> open(Request request) override {
        requests.append(request);
        PendingResult pending;
        if (!answers.empty()) {
            pending.finish(answers.front());
            answers.pop_front();
        } else {
            _waiting.append(pending);
        }
        if (opened) opened(request);
        co_return co_await pending;
    }
    void showNotice(QString message, std::chrono::milliseconds duration) override {
        notices.append({std::move(message), duration});
    }
    void queueNotice(QString message, std::chrono::milliseconds duration) override {
        notices.append({std::move(message), duration, true});
    }
    void finish(QObject *screen, std::optional<QVariant> answer) override {
        closedScreens.append(screen);
        screenAnswers.append(std::move(answer));
    }
    // Every waiting request is answered with none, as when the window discards its dialogs.
    void closeAll() override {
        ++closeAllCount;
        for (PendingResult &pending : std::exchange(_waiting, {}))
            pending.finish(std::nullopt);
    }
    int closeAllCount = 0;
    QCoro::Task<std::optional<QString>> pickFile(QStringList extensions, FileKind kind) override {
        fileRequests.append({false, std::move(extensions), {}, kind});
        co_return co_await _fileAnswer();
    }
    QCoro::Task<QStringList> pickFiles(QStringList extensions, FileKind kind) override {
        fileRequests.append({false, std::move(extensions), {}, kind, true});
        PendingResult pending;
        if (!fileSets.empty()) {
            pending.finish(QVariant(fileSets.front()));
            fileSets.pop_front();
        } else {
            _waitingFileSets.append(pending);
        }
        const std::optional<QVariant> answer = co_await pending;
        co_return answer ? answer->toStringList() : QStringList();
    }
    QCoro::Task<std::optional<QString>> saveFile(QString fileName) override {
        fileRequests.append({true, {}, std::move(fileName)});
        co_return co_await _fileAnswer();
    }

    int waitingCount() const { return int(_waiting.size()); }
    // Answers the oldest request that is still waiting.
    void answer(std::optional<QVariant> value) {
        if (!_waiting.isEmpty()) _waiting.takeFirst().finish(std::move(value));
    }

    int waitingFileCount() const { return int(_waitingFiles.size()); }
    void answerFile(std::optional<QString> path) {
        if (!_waitingFiles.isEmpty())
            _waitingFiles.takeFirst().finish(path ? std::optional<QVariant>(*path) : std::nullopt);
    }

    int waitingFileSetCount() const { return int(_waitingFileSets.size()); }
    void answerFiles(const QStringList &paths) {
        if (!_waitingFileSets.isEmpty()) _waitingFileSets.takeFirst().finish(QVariant(paths));
    }

    QString lastTitle() const {
        return requests.isEmpty()
                   ? QString()
                   : requests.last().properties.value(QStringLiteral("title")).toString();
    }

private:
    QCoro::Task<std::optional<QString>> _fileAnswer() {
        PendingResult pending;
        if (!files.empty()) {
            const std::optional<QString> path = files.front();
            files.pop_front();
            pending.finish(path ? std::optional<QVariant>(*path) : std::nullopt);
        } else {
            _waitingFiles.append(pending);
        }
        const std::optional<QVariant> answer = co_await pending;
        co_return answer ? std::optional<QString>(answer->toString()) : std::nullopt;
    }

    QList<PendingResult> _waiting;
    QList<PendingResult> _waitingFiles;
    QList<PendingResult> _waitingFileSets;
};

} // namespace quenvo::test
