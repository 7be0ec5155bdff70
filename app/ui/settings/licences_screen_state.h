#pragma once

#include "settings/legal_screen_state.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quenvo {

// A part of other people's work that the application ships, as the build declared it.
struct Licence {
    QString name;
    // The licence's name as shown ("Apache License 2.0").
    QString licence;
    // Its text in the module's resources.
    QString file;
};

// The licences of everything the application ships, from the list the build packed into the
// module, in the build's order.
QList<Licence> shippedLicences();
// The full text of a shipped licence; empty for a file that is not one of them.
QString licenceText(const QString &file);

// The licence page: the application's name, version and rights, then one row per shipped
// part, each opening its full licence text.
class LicencesScreenState : public AppInfoScreenState {
    Q_OBJECT
    QML_ELEMENT
    // Each with "name", "licence" and "file".
    Q_PROPERTY(QVariantList licences READ licences CONSTANT)

public:
    explicit LicencesScreenState(QObject *parent = nullptr);

    QVariantList licences() const;

    Q_INVOKABLE void licenceClicked(int index);

    QCoro::Task<> openLicence(Licence licence);

private:
    QList<Licence> _licences;
};

// One part's full licence texts, in paragraphs: the longest are too long to lay out at once
// without the window stopping for a moment.
class LicenceTextScreenState : public ReadingScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString file READ file WRITE setFile NOTIFY changed)
    Q_PROPERTY(QStringList paragraphs READ paragraphs NOTIFY changed)
    // Licence texts are laid out for a fixed-width font.
    Q_PROPERTY(QFont textFont READ textFont CONSTANT)

public:
    using ReadingScreenState::ReadingScreenState;

    QString file() const { return _file; }
    void setFile(const QString &file);
    QStringList paragraphs() const { return _paragraphs; }
    static QFont textFont();

private:
    QString _file;
    QStringList _paragraphs;
};

} // namespace quenvo
