#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace quenvo {

namespace qrFrames {

inline constexpr QStringView magic = u"KRW1";
inline constexpr qsizetype chunkSize = 800;

} // namespace qrFrames

// "KRW1|<set>|<index>|<count>|<chunk>" for every 800 characters of `sealed`, in index order,
// under a new random four-character set identifier. An empty text gives no frames.
QStringList toQrFrames(QStringView sealed);

// True for anything that starts with "KRW1|", even a frame that add() then refuses.
bool isTransferFrame(QStringView text);

// Gathers the frames of one set in any order; frames of another set start it over.
class QrFrameCollector {
public:
    // True when the frame's index was not held before. Throws FormatError "To nie jest kod
    // QR przenoszenia Quenvo Auth" or "Uszkodzony kod QR"; a refused frame changes nothing.
    bool add(QStringView frame);

    // Distinct indexes held.
    qsizetype received() const { return _chunks.size(); }

    // Every index from 1 to the latest announced count is held, and nothing else.
    bool isComplete() const;

    // The chunks joined in index order. Throws StateError "Brakuje kodów QR" unless complete.
    QString assemble() const;

    const std::optional<QString> &setId() const { return _setId; }
    std::optional<qint64> total() const { return _total; }
    const QMap<qint64, QString> &chunks() const { return _chunks; }

private:
    std::optional<QString> _setId;
    std::optional<qint64> _total;
    QMap<qint64, QString> _chunks;
};

} // namespace quenvo
