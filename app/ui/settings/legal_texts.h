#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Who publishes the application and how it treats data, as the legal, privacy and licence
// screens show it. The publisher's numbers and addresses are placeholders in the real form.
namespace quenvo::legal {

QString appName();
QString appVersion();
// Below the application's name on the legal screen and on the licence page.
QString rightsNotice();

// Three lines each: name, address, register numbers; e-mail, telephone, web page.
QString publisherText();
QString contactText();

QString policyAddress();
QString policyTitle();
QString policyEffectiveDate();

// A section of the privacy policy: its heading, its paragraphs, then its bullet points.
struct PolicySection {
    QString heading;
    QStringList paragraphs;
    QStringList bullets;
};
QList<PolicySection> policySections();

} // namespace quenvo::legal
