#pragma once

#include <QObject>
#include <QUrl>

namespace quenvo {

namespace components {
Q_NAMESPACE

// Every page, dialog and sheet of the module that is shown by name (pushed, opened by a flow
// or by the window's host, shown by the tests and the preview), each file named once in
// componentUrl().
enum class Component {
    lockScreen,
    pinSetupScreen,
    changePinScreen,
    fingerprintDialog,
    accountsScreen,
    manualEntryScreen,
    confirmDialog,
    renameDialog,
    pasteLinkDialog,
    accountMenuSheet,
    addAccountSheet,
    systemFileDialog,
    settingsScreen,
    passwordDialog,
    legalScreen,
    privacyPolicyScreen,
    licencesScreen,
    transferSendScreen,
    transferReceiveScreen,
    autoLockDialog,
    licenceTextScreen,
    importScreen,
    scanQrScreen,
    transferScanScreen,
};
Q_ENUM_NS(Component)

} // namespace components

using components::Component;

QUrl componentUrl(Component component);

} // namespace quenvo
