#pragma once

#include "security/biometric_auth.h"

#include <QStringList>

namespace quenvo::test {

// A BiometricAuth whose answers the test sets; it records every prompt it was asked to show.
class FakeBiometricAuth : public BiometricAuth {
public:
    bool available = true;
    // The answer to every verification: true as if the user passed, false as if cancelled.
    bool verifies = true;
    QString labelText = QStringLiteral("Windows Hello");

    // The reason of every verification request, in order.
    QStringList prompts;
    int availabilityQueries = 0;

    QCoro::Task<bool> isAvailable() override {
        ++availabilityQueries;
        co_return available;
    }
    QCoro::Task<bool> authenticate(QString reason) override {
        prompts.append(reason);
        co_return verifies;
    }
    QCoro::Task<QString> label() override { co_return labelText; }
};

} // namespace quenvo::test
