/*
 * Turns a Component into the resource URL of its QML file. componentUrl() puts the module's
 * resource prefix before the relative path that file() picks, so confirmDialog ends in
 * widgets/ConfirmDialog.qml. Whether the file exists is not checked here; a wrong path shows only
 * when the component is loaded.
 */
#include "framework/components.h"

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new Component without a path. Resource paths are case-sensitive: folder and file name must match
// the module's files exactly.
QString file(Component component) {
    switch (component) {
    case Component::lockScreen:
        return u"lock/LockScreen.qml"_s;
    case Component::pinSetupScreen:
        return u"lock/PinSetupScreen.qml"_s;
    case Component::changePinScreen:
        return u"lock/ChangePinScreen.qml"_s;
    case Component::fingerprintDialog:
        return u"lock/FingerprintDialog.qml"_s;
    case Component::accountsScreen:
        return u"accounts/AccountsScreen.qml"_s;
    case Component::manualEntryScreen:
        return u"add/ManualEntryScreen.qml"_s;
    case Component::confirmDialog:
        return u"widgets/ConfirmDialog.qml"_s;
    case Component::renameDialog:
        return u"accounts/RenameDialog.qml"_s;
    case Component::pasteLinkDialog:
        return u"add/PasteLinkDialog.qml"_s;
    case Component::accountMenuSheet:
        return u"accounts/AccountMenuSheet.qml"_s;
    case Component::addAccountSheet:
        return u"add/AddAccountSheet.qml"_s;
    case Component::systemFileDialog:
        return u"framework/SystemFileDialog.qml"_s;
    case Component::settingsScreen:
        return u"settings/SettingsScreen.qml"_s;
    case Component::passwordDialog:
        return u"settings/PasswordDialog.qml"_s;
    case Component::legalScreen:
        return u"settings/LegalScreen.qml"_s;
    case Component::privacyPolicyScreen:
        return u"settings/PrivacyPolicyScreen.qml"_s;
    case Component::licencesScreen:
        return u"settings/LicencesScreen.qml"_s;
    case Component::transferSendScreen:
        return u"transfer/TransferSendScreen.qml"_s;
    case Component::transferReceiveScreen:
        return u"transfer/TransferReceiveScreen.qml"_s;
    case Component::autoLockDialog:
        return u"settings/AutoLockDialog.qml"_s;
    case Component::licenceTextScreen:
        return u"settings/LicenceTextScreen.qml"_s;
    case Component::importScreen:
        return u"import/ImportScreen.qml"_s;
    case Component::scanQrScreen:
        return u"scan/ScanQrScreen.qml"_s;
    case Component::transferScanScreen:
        return u"scan/TransferScanScreen.qml"_s;
    }
    // Reached only with a value that is no enumerator; the empty path then leaves componentUrl()
    // with the bare prefix.
    return {};
}

} // namespace

QUrl componentUrl(Component component) {
    // The prefix ends in a slash because the paths from file() start without one.
    return QUrl(u"qrc:/qt/qml/Quenvo/Ui/"_s + file(component));
}

} // namespace quenvo
