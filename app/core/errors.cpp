/*
 * Builds the error texts and decides which of them a user may see, by the error's dynamic type.
 */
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

std::optional<QString> userMessage(const std::exception &error) {
    const auto *ours = dynamic_cast<const Error *>(&error);
    if (!ours || dynamic_cast<const ArgumentError *>(&error)) return std::nullopt;
    const QString message = ours->message().trimmed();
    if (message.isEmpty()) return std::nullopt;
    return message;
}

QString withReason(const QString &sentence, const std::exception &error) {
    const std::optional<QString> reason = userMessage(error);
    return reason ? sentence + QStringLiteral(" ") + *reason : sentence;
}

} // namespace quenvo
