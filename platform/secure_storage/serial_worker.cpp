#include "serial_worker.h"

namespace quenvo::platform {

SerialWorker::SerialWorker(const QString &name)
    : _context(new QObject) {
    _thread.setObjectName(name);
    _context->moveToThread(&_thread);
    _thread.start();
}

SerialWorker::~SerialWorker() {
    // Queued behind the jobs, so they all finish before the thread stops.
    _post([this] { _thread.quit(); });
    _thread.wait();
    delete _context;
}

void SerialWorker::_post(std::function<void()> job) {
    QMetaObject::invokeMethod(_context, std::move(job), Qt::QueuedConnection);
}

} // namespace quenvo::platform
