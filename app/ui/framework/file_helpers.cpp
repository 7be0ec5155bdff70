#include "framework/file_helpers.h"

#include <QCoroFuture>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

// Both run on a worker, so that a large file or a slow disk does not stop the window; they
// report failure as a value because an exception would arrive as QUnhandledException.
std::optional<QByteArray> readWholeFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

bool replaceFile(const QString &path, const QByteArray &bytes) {
    // Written beside the target and renamed over it only when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QCoro::Task<std::optional<QByteArray>> pickFileBytes(ScreenContext ctx, QStringList extensions) {
    UiHost *host = ctx.host();
    if (!host || !ctx.mounted()) co_return std::nullopt;
    const std::optional<QString> path = co_await host->pickFile(std::move(extensions));
    if (!path) co_return std::nullopt;
    QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(readWholeFile, *path);
    std::optional<QByteArray> bytes = co_await reading;
    if (!bytes) throw FileError(u"Nie udało się odczytać pliku."_s);
    co_return bytes;
}

QCoro::Task<bool> saveFileBytes(ScreenContext ctx, QString fileName, QByteArray bytes) {
    UiHost *host = ctx.host();
    if (!host || !ctx.mounted()) co_return false;
    const std::optional<QString> path = co_await host->saveFile(std::move(fileName));
    if (!path) co_return false;
    QFuture<bool> writing = QtConcurrent::run(replaceFile, *path, bytes);
    const bool written = co_await writing;
    if (!written) throw FileError(u"Nie udało się zapisać pliku."_s);
    co_return true;
}

QCoro::Task<bool> confirmDialog(ScreenContext ctx, QString title) {
    ConfirmOptions options{
        std::move(title),
        u"Kto zobaczy kody QR lub dostanie plik ORAZ pozna kod transferu, może skopiować te "
        u"konta. Pokazuj je tylko na swoim drugim urządzeniu."_s,
        u"Anuluj"_s,
        u"Dalej"_s,
        /*destructive=*/false,
        /*filled=*/false,
        /*dismissible=*/true,
    };
    co_return co_await confirm(std::move(ctx), std::move(options));
}

} // namespace quenvo
