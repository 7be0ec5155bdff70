#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quenvo {

// The issuer ("Serwis") and the account name ("Konto") as the user enters them, in the manual
// entry and in the rename dialog: taken without invisible controls and trimmed, and no longer
// than OtpAccount::maxNameLength.
class AccountNames : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // What is kept of the entered text.
    static QString entered(const QString &text);
    // The field's message, empty when the entered text fits.
    Q_INVOKABLE static QString issuerError(const QString &text);
    Q_INVOKABLE static QString nameError(const QString &text);
};

} // namespace quenvo
