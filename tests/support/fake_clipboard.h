#pragma once

#include "core/errors.h"
#include "services/system_clipboard.h"

#include <QStringList>

namespace quenvo::test {

// The system clipboard as a string. Writes can be told to fail; the user, or another
// program, can put text there behind the application's back.
class FakeClipboard final : public SystemClipboard {
public:
    QString text;
    // Every text the application set, in order.
    QStringList writes;

    void failNextWrite() { _failNext = true; }
    void userCopies(const QString &value) { text = value; }

    bool holds(const QString &value) const override { return text == value; }

    QCoro::Task<> setText(QString value) override {
        if (std::exchange(_failNext, false))
            throw StateError(QStringLiteral("Nie udało się zapisać schowka systemowego."));
        writes.append(value);
        text = value;
        co_return;
    }

private:
    bool _failNext = false;
};

} // namespace quenvo::test
