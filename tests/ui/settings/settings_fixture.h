#pragma once

#include "core/otp_account.h"
#include "framework/pending_result.h"
#include "screen_fixture.h"
#include "security/biometric_auth.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace quenvo::test {

inline OtpAccount sampleAccount(const QString &issuer) {
    return OtpAccount(OtpAccount::newId(), issuer, QStringLiteral("jan@example.com"),
                      QByteArrayLiteral("12345678901234567890"), OtpType::totp, OtpAlgorithm::sha1,
                      6, 30, 0);
}

inline QList<OtpAccount> threeAccounts() {
    return {sampleAccount(QStringLiteral("GitHub")), sampleAccount(QStringLiteral("Google")),
            sampleAccount(QStringLiteral("Bank"))};
}

// The services unlocked, the account list loaded with `accounts`, and a scripted host.
struct SettingsFixture : ScreenFixture {
    explicit SettingsFixture(const QList<OtpAccount> &accounts = {}, bool biometricsOn = false)
        : ScreenFixture(true, biometricsOn) {
        runTask(lockService->unlockWithPin(rightPin));
        loadAccounts(accounts);
    }
};

// A user verification whose answers wait until the test gives them: availability(), then
// every verification in turn with verify().
class WaitingBiometrics : public BiometricAuth {
public:
    QStringList prompts;
    PendingResult availability;

    QCoro::Task<bool> isAvailable() override {
        PendingResult answer = availability;
        const std::optional<QVariant> value = co_await answer;
        co_return value && value->toBool();
    }
    QCoro::Task<bool> authenticate(QString reason) override {
        prompts.append(reason);
        PendingResult answer;
        _verifications.append(answer);
        const std::optional<QVariant> value = co_await answer;
        co_return value && value->toBool();
    }
    QCoro::Task<QString> label() override { co_return QStringLiteral("Windows Hello"); }

    int waitingCount() const { return int(_verifications.size()); }
    void verify(bool passed) {
        if (!_verifications.isEmpty()) _verifications.takeFirst().finish(QVariant(passed));
    }

private:
    QList<PendingResult> _verifications;
};

// As SettingsFixture, over a lock service whose user verification waits for the test. The
// availability is answered at once unless `availabilityWaits`.
struct WaitingSettingsFixture : SettingsFixture {
    WaitingBiometrics waiting;

    explicit WaitingSettingsFixture(bool availabilityWaits = false) {
        if (!availabilityWaits) waiting.availability.finish(QVariant(true));
        services.reset();
        lockService = std::make_unique<AppLockService>(store, waiting, time.clock());
        services =
            std::make_unique<AppServices>(repository, *lockService, clipboard, time, time.clock());
        runTask(lockService->init());
        runTask(lockService->unlockWithPin(rightPin));
    }
};

} // namespace quenvo::test
