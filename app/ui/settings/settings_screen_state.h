#pragma once

#include "framework/async_callback.h"
#include "framework/components.h"
#include "framework/screen_state.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quenvo {

class AppLockService;

// The settings list: biometric unlock, the auto-lock delay, the pages it opens (PIN change,
// transfer, legal information), the backup flows and wiping everything. What it shows follows
// the lock service and the account list.
class SettingsScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quenvo::AsyncCallback *reloadAccounts READ reloadAccounts WRITE setReloadAccounts
                   NOTIFY changed)
    Q_PROPERTY(QString biometricTitle READ biometricTitle NOTIFY changed)
    Q_PROPERTY(QString biometricSubtitle READ biometricSubtitle NOTIFY changed)
    Q_PROPERTY(bool biometricRowEnabled READ biometricRowEnabled NOTIFY changed)
    Q_PROPERTY(bool biometricsEnabled READ biometricsEnabled NOTIFY changed)
    // A verification for switching biometric unlock on is running; the switch is ignored.
    Q_PROPERTY(bool verifying READ verifying NOTIFY changed)
    Q_PROPERTY(QString autoLockText READ autoLockText NOTIFY changed)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY changed)
    Q_PROPERTY(bool exportEnabled READ exportEnabled NOTIFY changed)
    // Everything is being erased; a second wipe does not start.
    Q_PROPERTY(bool wiping READ wiping NOTIFY changed)

public:
    // The delays the auto-lock dialog offers, in its order.
    static inline const QList<qint64> autoLockChoices{0, 60, 300};

    explicit SettingsScreenState(QObject *parent = nullptr);
    ~SettingsScreenState() override;

    AsyncCallback *reloadAccounts() const { return _reloadAccounts; }
    // How the account list is read again after a failed wipe (the shell's load, which also
    // reports its own failure); without one the repository loads it directly.
    void setReloadAccounts(AsyncCallback *callback);

    bool biometricsLoaded() const { return _biometricsLoaded; }
    bool biometricsAvailable() const { return _biometricsAvailable; }
    QString biometricLabel() const { return _biometricLabel; }
    QString biometricTitle() const;
    QString biometricSubtitle() const;
    bool biometricRowEnabled() const;
    bool biometricsEnabled() const;
    bool verifying() const { return _verifying; }
    QString autoLockText() const;
    bool sendEnabled() const;
    bool exportEnabled() const;
    bool wiping() const { return _wiping; }

    // "Od razu", "Po 1 minucie", "Po 5 minutach", or the seconds followed by " s".
    static QString autoLockLabel(qint64 seconds);
    // The wipe confirmation's text; it leaves the number out when the list is not loaded,
    // since the accounts still stored are then unknown.
    static QString wipeText(std::optional<qsizetype> accountCount);

    // What the view's rows do; the flows run without the view waiting.
    Q_INVOKABLE void biometricToggled(bool enabled);
    Q_INVOKABLE void autoLockClicked();
    Q_INVOKABLE void changePinClicked();
    Q_INVOKABLE void sendClicked();
    Q_INVOKABLE void receiveClicked();
    Q_INVOKABLE void importOtherAppClicked();
    Q_INVOKABLE void exportClicked();
    Q_INVOKABLE void importClicked();
    Q_INVOKABLE void wipeClicked();
    Q_INVOKABLE void legalClicked();
    Q_INVOKABLE void back();

    QCoro::Task<> loadBio();
    QCoro::Task<> toggleBio(bool enabled);
    QCoro::Task<> pickAutoLock();
    QCoro::Task<> wipe();
    QCoro::Task<> openPage(Component page);

protected:
    // Follows the lock service and the account list, and asks for biometrics once.
    void opened() override;

private:
    AppLockService &_lock() const;
    bool _hasAccounts() const;

    QPointer<AsyncCallback> _reloadAccounts;
    bool _biometricsLoaded = false;
    bool _biometricsAvailable = false;
    QString _biometricLabel;
    bool _verifying = false;
    bool _wiping = false;
    // A page opened from a row is on top; another row's page does not open over it.
    bool _pageOpen = false;
};

} // namespace quenvo
