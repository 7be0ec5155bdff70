/*
 * Converts between JSON trees and UTF-8 bytes and reads exact integers; on the reading side,
 * malformed or out-of-range input gives an empty optional instead of an exception.
 */
#include "json.h"

#include <openssl/crypto.h>

#include <limits>

namespace quenvo::json {

QByteArray dump(const Json &value) {
    std::string text = value.dump();
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    // What is dumped often holds keys: the caller wipes its copy, this one goes here.
    OPENSSL_cleanse(text.data(), text.size());
    return bytes;
}

std::optional<Json> parse(QByteArrayView text) {
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<qint64> asInt64(const Json &value) {
    // The library counts unsigned numbers as integers too, so this test comes first:
    // 9223372036854775808 is held unsigned, exceeds the signed maximum and gives none instead of
    // wrapping negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

} // namespace quenvo::json
