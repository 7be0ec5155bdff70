#include "errors.h"

namespace quenvo {

Error::Error(QString message)
    : _message(std::move(message))
    , _what(_message.toUtf8()) {}

Error::Error(QString message, QByteArray what)
    : _message(std::move(message))
    , _what(std::move(what)) {}

ArgumentError::ArgumentError(QString name, const QString &message)
    : Error(message, (name + QStringLiteral(": ") + message).toUtf8())
    , _name(std::move(name)) {}

} // namespace quenvo
