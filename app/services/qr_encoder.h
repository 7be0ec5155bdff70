#pragma once

#include <QList>
#include <QStringView>

#include <optional>

namespace quenvo {

// The modules of a QR code, row by row, without a quiet zone.
struct QrSymbol {
    int size = 0;
    QList<bool> dark;

    bool isDark(int x, int y) const { return dark[qsizetype(y) * size + x]; }
};

// `text` (its UTF-8) as a QR code of error-correction level L in the smallest version that
// holds it; none when no version does.
std::optional<QrSymbol> encodeQr(QStringView text);

} // namespace quenvo
