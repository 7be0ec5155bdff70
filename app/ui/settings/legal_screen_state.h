#pragma once

#include "framework/screen_state.h"

#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quenvo {

// A page that only shows something: its back control closes it, answering nothing.
class ReadingScreenState : public ScreenState {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using ScreenState::ScreenState;

    Q_INVOKABLE void back();
};

// A page headed by the application's name, version and rights notice.
class AppInfoScreenState : public ReadingScreenState {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString rightsNotice READ rightsNotice CONSTANT)

public:
    using ReadingScreenState::ReadingScreenState;

    static QString appName();
    static QString version();
    static QString rightsNotice();
};

// Who publishes the application: the publisher, the contact, and the way to the privacy policy
// and to the licences.
class LegalScreenState : public AppInfoScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString publisher READ publisher CONSTANT)
    Q_PROPERTY(QString contact READ contact CONSTANT)

public:
    using AppInfoScreenState::AppInfoScreenState;

    static QString publisher();
    static QString contact();

    Q_INVOKABLE void privacyPolicyClicked();
    Q_INVOKABLE void licencesClicked();

    QCoro::Task<> openPage(Component page);
};

// The privacy policy, and copying the address of its online version.
class PrivacyPolicyScreenState : public ReadingScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address CONSTANT)

public:
    using ReadingScreenState::ReadingScreenState;

    static QString address();
    // The whole policy as one rich text, its small lines in `muted`.
    Q_INVOKABLE static QString bodyHtml(const QColor &muted);

    // Puts the address into the system clipboard for good: the clipboard service would empty it
    // after 30 seconds.
    Q_INVOKABLE void copyAddress();
};

} // namespace quenvo
