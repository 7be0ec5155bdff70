/*
 * Runs the two backup dialogues as coroutines: export asks for a password, seals the accounts,
 * saves the file and checks it; import picks a file, asks for its password and adds the accounts.
 * One password dialog stays open through each flow and shows its progress, then is closed before
 * the result is announced. The user can leave during any wait, so the screen context is checked
 * before it is used for a message.
 */
#include "settings/backup_flows.h"

#include "core/packages.h"
#include "core/sealed_box.h"
#include "core/text.h"
#include "data/account_repository.h"
#include "framework/file_helpers.h"
#include "settings/password_dialog_state.h"

#include <QFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

// "quenvo-auth-kopia-2026-03-01.quenvobackup", from the local date.
QString backupFileName(const DateTime &time) {
    const DateTime::Fields date = time.toLocal().fields();
    return u"quenvo-auth-kopia-%1-%2-%3.quenvobackup"_s.arg(date.year, 4, 10, QChar(u'0'))
        .arg(date.month, 2, 10, QChar(u'0'))
        .arg(date.day, 2, 10, QChar(u'0'));
}

// The decoder runs when its result is converted to QString, so hasError() tells something only
// after that line. Stateless treats the bytes as the whole text, with nothing carried over to
// another call.
QString decodeUtf8(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) throw FormatError(u"Plik zawiera znaki zakodowane niezgodnie z UTF-8"_s);
    return text;
}

bool stillShown(const ScreenContext &ctx, const PasswordDialogState &dialog) {
    return ctx.mounted() && dialog.isOpen();
}

// Whether the file at `path` holds `written` and opens with `password` to `accounts`.
QCoro::Task<bool> _verify(QString path, QByteArray written, QString password,
                          QList<OtpAccount> accounts) {
    try {
        const QByteArray bytes = co_await readFileBytes(std::move(path), files::maxPackageBytes);
        // Equal bytes show that the disk kept the file; opening them then shows that this password
        // gives back the same accounts, in the same order.
        if (bytes != written) co_return false;
        QString text = text::trimmed(decodeUtf8(bytes));
        const QList<OtpAccount> opened = co_await openBackup(std::move(text), std::move(password));
        co_return opened == accounts;
    } catch (const std::exception &) {
        // Any failure to read, decode or open counts as a damaged file, which makes exportBackup
        // remove it.
        co_return false;
    }
}

// Opens the backup and adds its accounts; what to tell the user.
QCoro::Task<QString> _restore(AccountRepository &repository, QByteArray bytes, QString password) {
    // Declared outside the first try so that opening and storing can fail with different messages.
    // Handlers are tried from top to bottom, so the general one has to stay last.
    QList<OtpAccount> accounts;
    try {
        QString text = text::trimmed(decodeUtf8(bytes));
        accounts = co_await openBackup(std::move(text), std::move(password));
    } catch (const DecryptionFailed &) {
        co_return u"Nieprawidłowe hasło."_s;
    } catch (const FormatError &error) {
        co_return error.message();
    } catch (const TypeError &) {
        // A box that opens but holds no package of ours.
        co_return u"Nieprawidłowy format danych"_s;
    } catch (const ArgumentError &) {
        co_return u"Nieprawidłowy format danych"_s;
    } catch (const std::exception &error) {
        co_return withReason(u"Nie udało się otworzyć kopii zapasowej."_s, error);
    }
    try {
        const int added = co_await repository.importAll(std::move(accounts));
        co_return u"Przywrócono konta: %1."_s.arg(added);
    } catch (const std::exception &error) {
        // The repository changes nothing unless its store took the whole list.
        co_return withReason(u"Nie udało się zapisać kont."_s, error);
    }
}

} // namespace

QCoro::Task<> exportBackup(ScreenContext ctx, AccountRepository &repository, Clock clock,
                           backup::AfterWrite afterWrite) {
    PasswordDialogState dialog(/*confirm=*/true);
    const std::optional<QString> password = co_await dialog.ask(ctx);
    if (!password || !ctx.mounted()) co_return;
    // This one copy is both sealed and compared by _verify, so a change to the repository during
    // the waits cannot make a good file look damaged.
    const QList<OtpAccount> accounts = repository.accounts();

    dialog.setProgress(u"Szyfrowanie kopii…"_s);
    QByteArray bytes;
    // The error is kept as text because C++ allows no co_await inside a catch handler, and the
    // dialog has to be closed with one.
    QString failure;
    try {
        const QString sealed = co_await sealBackup(accounts, *password, clock);
        bytes = sealed.toUtf8();
    } catch (const std::exception &error) {
        failure = withReason(u"Nie udało się zaszyfrować kopii."_s, error);
    }
    // Nothing has been written yet, so closing the dialog during encryption simply ends the
    // export.
    if (!stillShown(ctx, dialog)) co_return;
    if (!failure.isEmpty()) {
        co_await dialog.close();
        if (ctx.mounted()) snack(ctx, failure);
        co_return;
    }

    dialog.setProgress(u"Zapisywanie kopii…"_s);
    std::optional<QString> path;
    // Stays empty when no path comes back and no error was thrown; the flow then ends without a
    // message.
    QString notice;
    try {
        const QString name = backupFileName(clock());
        path = co_await saveFileBytesAs(ctx, name, bytes);
    } catch (const FileError &error) {
        notice = error.message();
    }
    // Checked even when the screen has gone meanwhile: a damaged file must not stay behind.
    if (path) {
        if (afterWrite) afterWrite(*path);
        // The check goes on without its progress text if the dialog was closed during saving.
        if (dialog.isOpen()) dialog.setProgress(u"Sprawdzanie kopii…"_s);
        const bool intact = co_await _verify(*path, bytes, *password, accounts);
        if (intact) {
            notice = u"Zapisano zaszyfrowaną kopię. Przechowuj hasło osobno: bez niego kopii nie "
                     u"da się odtworzyć."_s;
        } else {
            QFile::remove(*path);
            notice = u"Kopia zapasowa jest uszkodzona. Zapisz ją ponownie."_s;
        }
    }
    co_await dialog.close();
    if (!notice.isEmpty() && ctx.mounted()) snack(ctx, notice);
}

QCoro::Task<> importBackup(ScreenContext ctx, AccountRepository &repository) {
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await pickFileBytes(ctx, {}, UiHost::FileKind::file, files::maxPackageBytes);
    } catch (const FileError &error) {
        if (ctx.mounted()) snack(ctx, error.message());
        co_return;
    }
    // The password is asked for only once there is a file to open.
    if (!bytes || !ctx.mounted()) co_return;

    PasswordDialogState dialog(/*confirm=*/false);
    const std::optional<QString> password = co_await dialog.ask(ctx);
    if (!password || !ctx.mounted()) co_return;
    dialog.setProgress(u"Otwieranie kopii…"_s);
    // _restore turns its failures into the text to show, so success and failure share the same
    // closing steps.
    const QString notice = co_await _restore(repository, std::move(*bytes), *password);
    co_await dialog.close();
    if (ctx.mounted()) snack(ctx, notice);
}

} // namespace quenvo
