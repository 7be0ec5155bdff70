#pragma once

#include "core/errors.h"
#include "core/packages.h"
#include "core/sealed_box.h"
#include "support/run_task.h"

#include <QString>

namespace quenvo::test {

// What opening (or sealing) a box came to: "ok" or the kind of error, with its message.
struct Outcome {
    QString kind;
    QString message;
};

template<typename T> Outcome outcomeOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
        return {QStringLiteral("ok"), {}};
    } catch (const DecryptionFailed &e) {
        return {QStringLiteral("decryption"), e.message()};
    } catch (const TransferExpired &e) {
        return {QStringLiteral("expired"), e.message()};
    } catch (const FormatError &e) {
        return {QStringLiteral("format"), e.message()};
    } catch (const TypeError &e) {
        return {QStringLiteral("type"), e.message()};
    } catch (const ArgumentError &e) {
        return {QStringLiteral("argument"), e.message()};
    } catch (const Error &e) {
        return {QStringLiteral("other"), e.message()};
    }
}

} // namespace quenvo::test
