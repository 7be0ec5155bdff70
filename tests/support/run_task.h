#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace quenvo::test {

// Runs `task` to its end on this thread's event loop and returns its value, rethrowing what
// it threw. QCoro::waitFor hangs when the task throws; this does not.
template<typename T> T runTask(QCoro::Task<T> task) {
    using Slot = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;
    Slot result{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    // Coroutine lambdas must not capture; everything comes in as parameters.
    auto wrapper = [](QCoro::Task<T> inner, Slot &out, std::exception_ptr &failure, bool &finished,
                      QEventLoop &events) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                out = true;
            } else {
                out = co_await std::move(inner);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        events.quit();
    };
    auto running = wrapper(std::move(task), result, error, done, loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// What a task that the test lets run has given, once it has: for a test that goes on while
// the task waits.
template<typename T> struct Kept {
    bool done = false;
    std::optional<T> value;
};

// Runs `task` to its end into `outcome`, which it shares with the test, since the task may
// outlive a test that failed half way. The test keeps the returned task.
template<typename T> QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<Kept<T>> outcome) {
    outcome->value = co_await std::move(task);
    outcome->done = true;
}

} // namespace quenvo::test
