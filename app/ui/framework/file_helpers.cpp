#include "framework/file_helpers.h"

#include <QCoroFuture>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

// Both run on a worker, so that a large file or a slow disk does not stop the window; they
// report failure as a value because an exception would arrive as QUnhandledException.
enum class ReadOutcome { read, tooLarge, failed };

struct FileRead {
    ReadOutcome outcome = ReadOutcome::failed;
    QByteArray bytes;
};

FileRead readWholeFile(const QString &path, qint64 maxBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 size = file.size();
    if (size > maxBytes) return {ReadOutcome::tooLarge, {}};
    // A file that grows meanwhile, a pipe or a device (whose size says nothing) is read no
    // further than one byte past the cap.
    constexpr qint64 chunk = qint64(1) << 20;
    QByteArray bytes;
    bytes.reserve(qsizetype(size + 1));
    while (true) {
        const qsizetype before = bytes.size();
        const qint64 wanted = std::min(chunk, maxBytes + 1 - before);
        bytes.resize(before + qsizetype(wanted));
        const qint64 got = file.read(bytes.data() + before, wanted);
        if (got < 0) return {};
        bytes.resize(before + qsizetype(got));
        if (bytes.size() > maxBytes) return {ReadOutcome::tooLarge, {}};
        if (got == 0) break;
    }
    return {ReadOutcome::read, std::move(bytes)};
}

// What was read, or the sentence that tells the user why nothing was.
QByteArray bytesOf(FileRead read) {
    switch (read.outcome) {
    case ReadOutcome::read:
        break;
    case ReadOutcome::tooLarge:
        throw FileError(u"Plik jest za duży."_s);
    case ReadOutcome::failed:
        throw FileError(u"Nie udało się odczytać pliku."_s);
    }
    return std::move(read.bytes);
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

QCoro::Task<QByteArray> readFileBytes(QString path, qint64 maxBytes) {
    QFuture<FileRead> reading = QtConcurrent::run(readWholeFile, std::move(path), maxBytes);
    FileRead read = co_await reading;
    co_return bytesOf(std::move(read));
}

QCoro::Task<std::optional<QByteArray>> pickFileBytes(ScreenContext ctx, QStringList extensions,
                                                     UiHost::FileKind kind, qint64 maxBytes) {
    UiHost *host = ctx.host();
    if (!host || !ctx.mounted()) co_return std::nullopt;
    const std::optional<QString> path = co_await host->pickFile(std::move(extensions), kind);
    if (!path) co_return std::nullopt;
    co_return co_await readFileBytes(*path, maxBytes);
}

QCoro::Task<QList<PickedFile>> pickFilesBytes(ScreenContext ctx, QStringList extensions,
                                              UiHost::FileKind kind, qint64 maxBytes,
                                              qint64 maxTotalBytes) {
    UiHost *host = ctx.host();
    if (!host || !ctx.mounted()) co_return {};
    const QStringList paths = co_await host->pickFiles(std::move(extensions), kind);
    QList<PickedFile> picked;
    qint64 left = maxTotalBytes;
    for (const QString &path : paths) {
        // A file is read no further than the room the others have left.
        const bool totalBinds = left < maxBytes;
        const qint64 cap = std::min(maxBytes, left);
        QFuture<FileRead> reading = QtConcurrent::run(readWholeFile, path, cap);
        FileRead read = co_await reading;
        if (read.outcome == ReadOutcome::tooLarge && totalBinds)
            throw FileError(u"Wybrane pliki są razem za duże."_s);
        QByteArray bytes = bytesOf(std::move(read));
        left -= bytes.size();
        picked.append({path, std::move(bytes)});
    }
    co_return picked;
}

QCoro::Task<bool> saveFileBytes(ScreenContext ctx, QString fileName, QByteArray bytes) {
    const std::optional<QString> path =
        co_await saveFileBytesAs(std::move(ctx), std::move(fileName), std::move(bytes));
    co_return path.has_value();
}

QCoro::Task<std::optional<QString>> saveFileBytesAs(ScreenContext ctx, QString fileName,
                                                    QByteArray bytes) {
    UiHost *host = ctx.host();
    if (!host || !ctx.mounted()) co_return std::nullopt;
    const std::optional<QString> path = co_await host->saveFile(std::move(fileName));
    if (!path) co_return std::nullopt;
    QFuture<bool> writing = QtConcurrent::run(replaceFile, *path, std::move(bytes));
    const bool written = co_await writing;
    if (!written) throw FileError(u"Nie udało się zapisać pliku."_s);
    co_return path;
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
