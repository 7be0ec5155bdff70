#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string_view>

namespace quenvo {

// RFC 4648 Base32 without padding on output; input may use any letter case and contain
// white space, '-' and '=' anywhere.
class Base32 {
public:
    Base32() = delete;

    static QString encode(QByteArrayView bytes);
    // Throws FormatError "Niepoprawny klucz (Base32)".
    static QByteArray decode(QStringView text);
    // The same over UTF-8, without a QString where the text is ASCII.
    static QByteArray decodeUtf8(std::string_view text);
    static bool isValid(QStringView text);
    static QString normalize(QStringView text);
};

} // namespace quenvo
