#pragma once

#include "core/qr_frames.h"
#include "framework/screen_state.h"
#include "services/qr_decoder_process.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quenvo {

// Brings accounts from another device: first the sealed transfer text, from a saved transfer
// file or from images of the sender's QR frames, several chosen at once or gathered one at a
// time; then the transfer code,
// which opens the package and adds its accounts, skipping those already listed. Leaving the
// screen discards everything received.
class TransferReceiveScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The sealed text is complete: the view asks for the code.
    Q_PROPERTY(bool received READ received NOTIFY changed)
    // Files are being chosen or read; no others are taken meanwhile, and cancelReading() stops
    // the search of images for a code.
    Q_PROPERTY(bool reading READ reading NOTIFY changed)
    // An image is being searched for a code.
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)

public:
    using ScreenState::ScreenState;
    ~TransferReceiveScreenState() override;

    bool received() const { return _payload.has_value(); }
    bool reading() const { return _reading; }
    bool searching() const { return !_decoding.isNull(); }
    // The decode of the images being read, null when none runs.
    QrDecoderProcess *decoding() const { return _decoding; }
    bool busy() const { return _busy; }
    QString error() const { return _error; }
    QString code() const { return _code; }
    void setCode(const QString &code);
    const std::optional<QString> &payload() const { return _payload; }
    const QrFrameCollector &collector() const { return _collector; }

    // A transfer file or images of frames, chosen at once in the open dialog.
    Q_INVOKABLE void openFile();
    // The image on the clipboard, read as an image of one frame.
    Q_INVOKABLE void pasteImage();
    // Reads the sender's codes with the camera, on a page of its own that feeds them to
    // onFrame() and closes when the set is complete.
    Q_INVOKABLE void scanWithCamera();
    // Stops the search of an image for a code; nothing is said.
    Q_INVOKABLE void cancelReading();
    // Opens the package with the typed code; does nothing while that runs.
    Q_INVOKABLE void importAccounts();
    // Leaves the screen; what was received is discarded.
    Q_INVOKABLE void back();

    QCoro::Task<> openFileFlow(ScreenContext ctx);
    // `images`: image files' content, as files or the clipboard give it. They are searched one
    // after another and their frames fed in that order; one notice then tells how it went.
    QCoro::Task<> readImagesFlow(ScreenContext ctx, QList<QByteArray> images);
    QCoro::Task<> readImageFlow(ScreenContext ctx, QByteArray bytes);
    QCoro::Task<> importFlow(ScreenContext ctx);
    QCoro::Task<> scanFlow(ScreenContext ctx);

    // Feeds one frame text to the collector; true when it completed the package.
    bool onFrame(const QString &text);

Q_SIGNALS:
    void codeChanged();

private:
    void _setReading(bool reading);

    QrFrameCollector _collector;
    std::optional<QString> _payload;
    QString _code;
    bool _reading = false;
    // The decode of the images being read; stopped with the screen.
    QPointer<QrDecoderProcess> _decoding;
    bool _busy = false;
    QString _error;
};

} // namespace quenvo
