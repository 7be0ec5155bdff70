#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace quenvo {

// Root of every error the application raises. The message is what a screen may show.
class Error : public std::exception {
public:
    explicit Error(QString message);

    QString message() const { return _message; }
    const char *what() const noexcept override { return _what.constData(); }

protected:
    Error(QString message, QByteArray what);

private:
    QString _message;
    QByteArray _what;
};

// Bad input; the message is a complete Polish sentence shown to the user unchanged.
class FormatError : public Error {
public:
    using Error::Error;
};

// A caller passed a value outside what the operation accepts; never shown to the user.
class ArgumentError : public Error {
public:
    ArgumentError(QString name, const QString &message);

    QString name() const { return _name; }

private:
    QString _name;
};

class StateError : public Error {
public:
    using Error::Error;
};

// Structurally wrong data, such as a JSON value of the wrong type.
class TypeError : public Error {
public:
    using Error::Error;
};

class NotFoundError : public Error {
public:
    using Error::Error;
};

// The sentence `error` carries for the user: the message of one of our errors, none for an
// ArgumentError (a caller's mistake), for an empty message and for anything not ours, whose
// text may be English or name what it was given.
std::optional<QString> userMessage(const std::exception &error);

// `sentence`, followed by the error's own sentence where it has one for the user.
QString withReason(const QString &sentence, const std::exception &error);

} // namespace quenvo
