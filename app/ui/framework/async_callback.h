#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <utility>

namespace quenvo {

// An asynchronous action without arguments that a screen's owner hands to the screen (for
// example what the lock screen does once the user chose to erase everything).
class AsyncCallback : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by C++")

public:
    using QObject::QObject;
    virtual QCoro::Task<> run() = 0;
};

class FunctionCallback final : public AsyncCallback {
public:
    explicit FunctionCallback(std::function<QCoro::Task<>()> function, QObject *parent = nullptr)
        : AsyncCallback(parent)
        , _function(std::move(function)) {}
    QCoro::Task<> run() override { return _function(); }

private:
    std::function<QCoro::Task<>()> _function;
};

} // namespace quenvo
