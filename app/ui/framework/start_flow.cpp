#include "framework/start_flow.h"

#include <QtDebug>

#include <exception>

namespace quenvo {

namespace {

QCoro::Task<> runToEnd(QCoro::Task<> flow) {
    try {
        co_await std::move(flow);
    } catch (const std::exception &error) {
        qWarning().noquote() << "A flow ended with an error:" << error.what();
    } catch (...) {
        qWarning("A flow ended with an error of an unknown kind");
    }
}

} // namespace

void startFlow(QCoro::Task<> flow) {
    // Dropping the task leaves the coroutine running; its frame goes when it ends.
    runToEnd(std::move(flow));
}

} // namespace quenvo
