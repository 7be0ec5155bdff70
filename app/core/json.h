#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

namespace quenvo {

// Objects keep the order in which keys were written; stored and sealed forms depend on it.
using Json = nlohmann::ordered_json;

namespace json {

inline std::string toUtf8(const QString &text) {
    return text.toStdString();
}
inline QString fromUtf8(const std::string &text) {
    return QString::fromStdString(text);
}

// Compact UTF-8 text, no white space between tokens.
QByteArray dump(const Json &value);

// None for anything that is not exactly one JSON value in valid UTF-8.
std::optional<Json> parse(QByteArrayView text);

// A 64-bit signed integer written without fraction or exponent; none for anything else
// (6.0, "6", 2^63).
std::optional<qint64> asInt64(const Json &value);

} // namespace json
} // namespace quenvo
