/*
 * Runs a QrScanner while the screen is open, handing its batches to onDetect() and its changes on
 * to the view, and puts camera errors into words that point to typing the key by hand.
 */
#include "scan/camera_screen_state.h"

using namespace Qt::StringLiterals;

namespace quenvo {

CameraScreenState::~CameraScreenState() = default;

void CameraScreenState::opened() {
    _scanner =
        std::make_unique<QrScanner>(services().cameras(), services().timers(),
                                    [this](const QrScanner::Batch &batch) { onDetect(batch); });
    connect(_scanner.get(), &QrScanner::changed, this, &ScreenState::changed);
    Q_EMIT changed();
}

QString CameraScreenState::cameraErrorText(platform::CameraError error) {
    switch (error) {
    case platform::CameraError::none:
        return {};
    case platform::CameraError::accessDenied:
#ifdef Q_OS_LINUX
        // Linux has no settings page that grants an application the camera: it is mostly in
        // use by another program.
        return u"Brak dostępu do aparatu. Sprawdź, czy inny program go nie używa, albo dodaj "
               u"konto, wpisując klucz ręcznie."_s;
#else
        return u"Brak dostępu do aparatu. Włącz go w Ustawieniach iOS > Quenvo Auth > Aparat "
               u"albo dodaj konto, wpisując klucz ręcznie."_s;
#endif
    case platform::CameraError::failed:
        // Leaves the switch for the general text below, which also serves a value outside the
        // listed ones.
        break;
    }
    return u"Nie udało się uruchomić aparatu. Dodaj konto, wpisując klucz ręcznie."_s;
}

QString CameraScreenState::cameraError() const {
    // The scanner exists only from opened() on; until then there is no error to show.
    return _scanner ? cameraErrorText(_scanner->error()) : QString();
}

void CameraScreenState::back() {
    finish();
}

} // namespace quenvo
