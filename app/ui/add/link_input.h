#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quenvo {

// What the paste dialog takes in: no text longer than a link can be (OtpAuthUri::maxLinkBytes),
// refused before it reaches the field, where laying out megabytes would stall the window.
class LinkInput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString tooLongMessage READ tooLongMessage CONSTANT)

public:
    using QObject::QObject;

    static QString tooLongMessage();
    Q_INVOKABLE static bool tooLong(const QString &text);
    // The clipboard's text, or null when `current` with it in place of the characters from
    // `start` to `end` would be too long for a link.
    Q_INVOKABLE static QVariant pastableText(const QString &current, int start, int end);
};

} // namespace quenvo
