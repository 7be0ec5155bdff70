/*
 * Closes the screen with the first text that starts with one of two authenticator schemes,
 * whatever its letter case, and ignores batches after that.
 */
#include "scan/scan_qr_screen_state.h"

using namespace Qt::StringLiterals;

namespace quenvo {

void ScanQrScreenState::onDetect(const QrScanner::Batch &batch) {
    if (_handled) return;
    for (const QrScanner::Code &code : batch) {
        if (!code) continue;
        const QString scheme = code->trimmed().toLower();
        if (scheme.startsWith(u"otpauth://"_s) || scheme.startsWith(u"otpauth-migration://"_s)) {
            _handled = true;
            finish(*code);
            return;
        }
        // Only the last rejected text is remembered: A, A, B, A gives three messages.
        if (code == _lastRejected) continue;
        _lastRejected = *code;
        snack(context(), u"To nie jest kod QR do uwierzytelniania"_s);
    }
}

} // namespace quenvo
