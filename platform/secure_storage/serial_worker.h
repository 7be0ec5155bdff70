#pragma once

#include <QException>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace quenvo::platform {

// A thread of its own that runs jobs one at a time, in the order in which they were queued, so
// that a write followed by a read of the same key sees the write. Unlike a thread pool it never
// runs a job on the thread that waits for it.
class SerialWorker {
public:
    explicit SerialWorker(const QString &name);
    // Runs every job still queued, then stops the thread.
    ~SerialWorker();
    Q_DISABLE_COPY_MOVE(SerialWorker)

    // A QException thrown by `job` reaches the future as it is; anything else as
    // QUnhandledException.
    template<typename Job> QFuture<std::invoke_result_t<Job &>> run(Job job) {
        using Result = std::invoke_result_t<Job &>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        _post([promise, job = std::move(job)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    job();
                else
                    promise->addResult(job());
            } catch (const QException &error) {
                promise->setException(error);
            } catch (...) {
                promise->setException(QUnhandledException(std::current_exception()));
            }
            promise->finish();
        });
        return future;
    }

private:
    void _post(std::function<void()> job);

    QThread _thread;
    QObject *_context;
};

} // namespace quenvo::platform
