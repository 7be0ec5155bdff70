#include "transfer/transfer_receive_screen_state.h"

#include "core/packages.h"
#include "core/sealed_box.h"
#include "data/account_repository.h"
#include "framework/file_helpers.h"
#include "framework/start_flow.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

const QString notRecognised = u"Nie rozpoznano pliku."_s;

// A saved transfer file holds nothing but the sealed text, which is Base64url.
bool looksLikePayload(const QString &text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                             (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '=';
        if (!allowed) return false;
    }
    return true;
}

QString importedNotice(int added, int skipped) {
    QString notice = u"Dodano konta: "_s + QString::number(added);
    if (skipped > 0)
        notice += u" (pominięto "_s + QString::number(skipped) + u", które już były)"_s;
    return notice + u"."_s;
}

} // namespace

TransferReceiveScreenState::~TransferReceiveScreenState() {
    // The helper stops at once rather than at its time limit; the flow ends on its own.
    if (_decoding) _decoding->cancel();
}

void TransferReceiveScreenState::setCode(const QString &code) {
    if (code == _code) return;
    _code = code;
    Q_EMIT codeChanged();
}

void TransferReceiveScreenState::openFile() {
    if (_reading || _payload) return;
    startFlow(openFileFlow(context()));
}

void TransferReceiveScreenState::pasteImage() {
    if (_reading || _payload) return;
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) {
        snack(context(), u"W schowku nie ma obrazu."_s);
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Uncompressed: only the decoder reads it back.
    image.save(&buffer, "BMP");
    startFlow(readImageFlow(context(), std::move(bytes)));
}

void TransferReceiveScreenState::scanWithCamera() {
    if (_reading || _payload) return;
    startFlow(scanFlow(context()));
}

QCoro::Task<> TransferReceiveScreenState::scanFlow(ScreenContext ctx) {
    QVariantMap properties{{u"receiver"_s, QVariant::fromValue(this)}};
    co_await push(std::move(ctx), Component::transferScanScreen, std::move(properties));
}

void TransferReceiveScreenState::cancelReading() {
    if (_decoding) _decoding->cancel();
}

void TransferReceiveScreenState::importAccounts() {
    if (_busy || !_payload) return;
    startFlow(importFlow(context()));
}

void TransferReceiveScreenState::back() {
    finish();
}

void TransferReceiveScreenState::_setReading(bool reading) {
    _reading = reading;
    Q_EMIT changed();
}

QCoro::Task<> TransferReceiveScreenState::openFileFlow(ScreenContext ctx) {
    QList<PickedFile> files;
    _setReading(true);
    try {
        files = co_await pickFilesBytes(ctx, {}, UiHost::FileKind::file, files::maxPackageBytes,
                                        files::maxPickedBytes);
    } catch (const FileError &error) {
        if (!ctx.mounted()) co_return;
        _setReading(false);
        snack(ctx, error.message());
        co_return;
    }
    if (!ctx.mounted()) co_return;
    QList<QByteArray> images;
    for (PickedFile &file : files) {
        const QString text = QString::fromUtf8(file.bytes).trimmed();
        // A transfer file holds the whole package: the images beside it are not needed.
        if (looksLikePayload(text)) {
            _payload = text;
            _setReading(false);
            co_return;
        }
        images.append(std::move(file.bytes));
    }
    if (images.isEmpty()) {
        _setReading(false);
        co_return;
    }
    co_await readImagesFlow(std::move(ctx), std::move(images));
}

QCoro::Task<> TransferReceiveScreenState::readImageFlow(ScreenContext ctx, QByteArray bytes) {
    QList<QByteArray> images{std::move(bytes)};
    co_await readImagesFlow(std::move(ctx), std::move(images));
}

QCoro::Task<> TransferReceiveScreenState::readImagesFlow(ScreenContext ctx,
                                                         QList<QByteArray> images) {
    // Lives in this flow, which outlives the screen: the screen only stops it. One helper
    // searches all the images.
    QrDecoderProcess decoder(&services().timers());
    _decoding = &decoder;
    _setReading(true);
    bool framed = false;
    bool unreadable = false;
    for (QByteArray &bytes : images) {
        const QrDecoderProcess::Result result = co_await decoder.decodeImageFile(std::move(bytes));
        if (!ctx.mounted()) co_return;
        switch (result.status) {
        case QrDecoderProcess::Status::found:
            break;
        case QrDecoderProcess::Status::noCode:
            continue;
        case QrDecoderProcess::Status::timedOut:
        case QrDecoderProcess::Status::failed:
            unreadable = true;
            continue;
        case QrDecoderProcess::Status::cancelled:
            _decoding.clear();
            _setReading(false);
            co_return;
        }
        if (!isTransferFrame(result.text)) continue;
        framed = true;
        if (onFrame(result.text)) break;
    }
    _decoding.clear();
    _setReading(false);
    if (_payload) co_return;
    // A first frame that the collector refused leaves no count to tell.
    const std::optional<qint64> total = _collector.total();
    if (framed && total) {
        snack(ctx, u"Odebrano "_s + QString::number(_collector.received()) + u" z "_s +
                       QString::number(*total) + u" kodów. Wybierz kolejny obraz."_s);
    } else if (unreadable) {
        snack(ctx, u"Nie udało się odczytać kodu QR z tego obrazu."_s);
    } else {
        snack(ctx, notRecognised);
    }
}

bool TransferReceiveScreenState::onFrame(const QString &text) {
    if (!isTransferFrame(text)) return false;
    try {
        _collector.add(text);
    } catch (const FormatError &) {
        return false;
    }
    if (!_collector.isComplete()) return false;
    _payload = _collector.assemble();
    Q_EMIT changed();
    return true;
}

QCoro::Task<> TransferReceiveScreenState::importFlow(ScreenContext ctx) {
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    AccountRepository &repository = services().repository();
    const Clock clock = services().clock();
    QString payload = *_payload;
    QString code = _code;
    QString failure;
    std::optional<int> added;
    qsizetype packaged = 0;
    try {
        QList<OtpAccount> accounts =
            co_await openTransfer(std::move(payload), std::move(code), clock);
        packaged = accounts.size();
        try {
            added = co_await repository.importAll(std::move(accounts));
        } catch (const std::exception &error) {
            // Nothing was stored: the list is as it was and the user may try again.
            failure = withReason(u"Nie udało się zapisać kont."_s, error);
        }
    } catch (const DecryptionFailed &) {
        failure = u"Nieprawidłowy kod transferu."_s;
    } catch (const TransferExpired &) {
        failure = u"Paczka transferowa wygasła. Wygeneruj nową."_s;
    } catch (const FormatError &error) {
        failure = error.message();
    } catch (const std::exception &) {
        // A package that opened under its code but holds no accounts of ours: written by no
        // sender of this application; left unreported, as a wrong code would be retried.
    }
    if (!ctx.mounted()) co_return;
    if (added) {
        snack(ctx, importedNotice(*added, int(packaged - *added)));
        // The page may go at once; the button stays busy while it leaves.
        finish();
        co_return;
    }
    _busy = false;
    _error = failure;
    Q_EMIT changed();
}

} // namespace quenvo
