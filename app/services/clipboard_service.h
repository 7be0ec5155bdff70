#pragma once

#include "core/date_time.h"
#include "core/timer_source.h"
#include "services/system_clipboard.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace quenvo {

// Puts one-time codes into the system clipboard and empties it again 30 seconds after the
// last copy, if it still holds that code: what the user or another program copied since is
// left alone.
class ClipboardService : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds clearDelay{30};

    ClipboardService(SystemClipboard &clipboard, TimerSource &timers, Clock clock = systemClock(),
                     QObject *parent = nullptr);

    // Completes once the clipboard holds `text` and the clearing is scheduled. When the
    // clipboard refuses, the error passes on and an earlier pending clearing stays as it was.
    QCoro::Task<> copy(QString text);
    // Completes once the clipboard has been emptied, or at once when it no longer holds the
    // code last copied; either way nothing is pending afterwards.
    QCoro::Task<> clear();
    // A clearing that fell due while the application was suspended happens now.
    void onResume();

    // When the pending clearing falls due, if one is pending.
    std::optional<DateTime> clearAt() const { return _clearAt; }

private:
    // Runs clear() without anyone awaiting it; its failure is dropped, as nothing retries it.
    void _startClear();

    SystemClipboard &_clipboard;
    TimerSource &_timers;
    Clock _clock;
    Timer _timer;
    std::optional<DateTime> _clearAt;
    // The code last copied, while its clearing is pending.
    QString _copied;
};

} // namespace quenvo
