/*
 * Gathers accounts from export files, QR images and links into one preview and stores the ticked
 * ones. Links and decoded codes go through takeText(), other export files through _readExport(),
 * and both hand what they found to _take(), which fills the preview. A problem travels back as an
 * optional text to the flow or slot that started the reading, which shows it. The flows are
 * coroutines that can outlast the screen, so after a wait they check mounted() before touching
 * members. _reading and _busy keep a second reading or import from starting meanwhile.
 */
#include "import/import_screen_state.h"

#include "add/add_account_flows.h"
#include "core/crypto.h"
#include "core/otp_auth_uri.h"
#include "core/text.h"
#include "data/account_repository.h"
#include "framework/file_helpers.h"
#include "framework/start_flow.h"
#include "services/qr_decoder_process.h"
#include "settings/password_dialog_state.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

const QString notRecognised = u"Nie rozpoznano pliku."_s;

// With 3 added and 2 skipped it reads "Zaimportowano konta: 3 (pominięto 2, które już były).";
// with none skipped the bracket is left out.
QString importedNotice(int added, int skipped) {
    QString notice = u"Zaimportowano konta: "_s + QString::number(added);
    if (skipped > 0)
        notice += u" (pominięto "_s + QString::number(skipped) + u", które już były)"_s;
    return notice + u"."_s;
}

// By their first bytes: PNG, JPEG, GIF, BMP.
bool looksLikeImage(const QByteArray &bytes) {
    return bytes.startsWith("\x89PNG") || bytes.startsWith("\xff\xd8\xff") ||
           bytes.startsWith("GIF8") || bytes.startsWith("BM");
}

// The lines of a text file that holds nothing but export links; none for any other file.
std::optional<QStringList> exportLinks(const QByteArray &bytes) {
    // Checked here as well, since a file with an image suffix was read under the cap for images.
    if (bytes.size() > qsizetype(maxExportFileSize)) return std::nullopt;
    // Stateless makes a character cut off at the end of the file an error, instead of being held
    // back for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError()) return std::nullopt;
    QStringList links;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        const QString trimmed = text::trimmed(line);
        if (trimmed.isEmpty()) continue;
        // One foreign line rejects the whole file, which then goes to the export reader instead.
        if (!migration::isMigrationLink(trimmed)) return std::nullopt;
        links.append(trimmed);
    }
    if (links.isEmpty()) return std::nullopt;
    return links;
}

// At most one of the three is filled: the accounts, the wrong password mark, or a text for the
// user.
struct ReadOutcome {
    std::optional<ImportedAccounts> found;
    bool wrongPassword = false;
    QString failure;
};

// On a worker; what it throws is carried back as a value, which the pool would wrap.
ReadOutcome readOnWorker(const ExportReader &reader, const QByteArray &bytes, const QString &name,
                         QString password) {
    ReadOutcome outcome;
    try {
        outcome.found = reader.read(bytes, name, password);
    } catch (const WrongPasswordError &) {
        outcome.wrongPassword = true;
    } catch (const FormatError &error) {
        outcome.failure = error.message();
    } catch (const std::exception &error) {
        outcome.failure = withReason(u"Nie udało się odczytać pliku eksportu."_s, error);
    }
    // Placed after the handlers, so a failed read comes through here as well as a good one.
    crypto::wipe(password);
    // Pool threads are reused after the task ends, so state kept per thread would otherwise stay
    // behind.
    crypto::releaseThreadState();
    return outcome;
}

// Everything is taken by value: the coroutine and then the worker's task hold their own data, so
// the read does not depend on a screen that may close meanwhile.
QCoro::Task<ReadOutcome> readOffThread(ExportReader reader, QByteArray bytes, QString name,
                                       QString password) {
    co_return co_await QtConcurrent::run(readOnWorker, std::move(reader), std::move(bytes),
                                         std::move(name), std::move(password));
}

} // namespace

ImportScreenState::ImportScreenState(QObject *parent)
    : ScreenState(parent) {
    // Ticks and marks reach the screen's own properties, such as the count in importText(),
    // through the model's signals.
    connect(&_preview, &QAbstractItemModel::dataChanged, this, &ImportScreenState::changed);
    connect(&_preview, &QAbstractItemModel::rowsInserted, this, &ImportScreenState::changed);
}

ImportScreenState::~ImportScreenState() {
    // The helper stops at once rather than at its time limit; the flow ends on its own.
    if (_decoding) _decoding->cancel();
}

void ImportScreenState::setLink(const QString &link) {
    if (link == _link) return;
    _link = link;
    Q_EMIT changed();
}

QVariantList ImportScreenState::skipped() const {
    QVariantList entries;
    for (const SkippedEntry &entry : _skipped)
        entries.append(
            QVariantMap{{u"name"_s, text::shownName(entry.name)}, {u"reason"_s, entry.reason}});
    return entries;
}

QString ImportScreenState::missingText() const {
    const QString missing = _batch.missingText();
    if (missing.isEmpty()) return {};
    return missing + u" Wybierz kolejne obrazy albo wklej kolejne linki."_s;
}

QString ImportScreenState::importText() const {
    return u"Importuj (%1)"_s.arg(checkedCount());
}

void ImportScreenState::opened() {
    AccountRepository &repository = services().repository();
    // Accounts stored or removed while the screen is open change which rows count as present. With
    // the screen as receiver, the connection ends with it.
    connect(&repository, &AccountRepository::changed, this,
            [this] { _preview.markPresent(services().repository().accounts()); });
    if (_link.isEmpty()) return;
    if (const std::optional<QString> problem = takeText(_link)) snack(context(), *problem);
}

void ImportScreenState::openFiles() {
    if (_reading || _busy) return;
    startFlow(openFilesFlow(context()));
}

void ImportScreenState::pasteLink() {
    if (_reading || _busy) return;
    startFlow(pasteLinkFlow(context()));
}

// The flag ends the loop over the files, and cancel() cuts short a decoding under way. An export
// file already with the worker is still read to its end and taken; the loop stops after it.
void ImportScreenState::cancelReading() {
    if (!_reading) return;
    _cancelled = true;
    if (_decoding) _decoding->cancel();
}

void ImportScreenState::setChecked(int row, bool checked) {
    // The import works on a list of ticked accounts taken at its start, so a tick changed
    // meanwhile would not count.
    if (!_busy) _preview.setChecked(row, checked);
}

void ImportScreenState::importAccounts() {
    if (_busy || _reading || checkedCount() == 0) return;
    startFlow(importFlow(context()));
}

void ImportScreenState::back() {
    finish();
}

void ImportScreenState::_setReading(bool reading) {
    _reading = reading;
    // A cancel from an earlier reading must not stop this one at its first file.
    if (reading) _cancelled = false;
    Q_EMIT changed();
}

void ImportScreenState::_take(const ImportedAccounts &found) {
    _preview.add(found.accounts, services().repository().accounts());
    _skipped.append(found.skipped);
    // The preview signals only when rows come in; entries that were skipped, or links with no new
    // account, still change what the screen shows.
    Q_EMIT changed();
}

// Gives the problem to show, or none when the text was taken. Parsing comes before _take(), so a
// malformed text adds no rows.
std::optional<QString> ImportScreenState::takeText(const QString &text) {
    try {
        if (!migration::isMigrationLink(text)) {
            _take({{OtpAuthUri::parse(text)}, {}});
            return std::nullopt;
        }
        const MigrationBatch::Added added = _batch.add(migration::parseLink(text));
        // Returned before _take(), because the preview drops repeated accounts but _skipped would
        // list the same entries twice.
        if (added.repeated) return u"Ten kod eksportu był już odczytany."_s;
        _take(added.entries);
    } catch (const FormatError &error) {
        return error.message();
    }
    return std::nullopt;
}

QCoro::Task<> ImportScreenState::openFilesFlow(ScreenContext ctx) {
    // Set before the file dialog opens, so choosing files already counts as reading and blocks a
    // second dialog or an import.
    _setReading(true);
    const QStringList paths = co_await ctx.host()->pickFiles({}, UiHost::FileKind::file);
    if (!ctx.mounted()) co_return;
    bool told = false;
    for (const QString &chosen : paths) {
        const std::optional<QString> problem = co_await _readFile(ctx, chosen);
        if (!ctx.mounted()) co_return;
        // Checked before the problem is looked at, so a cancelled reading ends without a message.
        if (_cancelled) break;
        if (!problem) continue;
        // Each file's problem in turn, named where there are several.
        QString said = *problem;
        if (paths.size() > 1) said = QFileInfo(chosen).fileName() + u": "_s + said;
        UiHost *shownIn = ctx.host();
        // The first problem replaces the notice on show; later ones queue behind it. With three
        // bad files, the first is told at once and the other two wait their turn.
        if (!std::exchange(told, true))
            snack(ctx, said);
        else if (shownIn)
            shownIn->queueNotice(said, noticeDuration);
    }
    _setReading(false);
}

QCoro::Task<std::optional<QString>> ImportScreenState::_readFile(ScreenContext ctx, QString path) {
    // Taken now, as the path is moved away into the read below.
    const QString name = QFileInfo(path).fileName();
    // The suffix only chooses the size cap; the first bytes decide later whether the file is
    // treated as an image.
    const bool image =
        add_account::imageExtensions().contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
    QByteArray bytes;
    try {
        const qint64 cap = image ? files::maxImageBytes : maxExportFileSize;
        bytes = co_await readFileBytes(std::move(path), cap);
    } catch (const FileError &error) {
        co_return error.message();
    }
    if (!ctx.mounted()) co_return std::nullopt;
    if (looksLikeImage(bytes)) co_return co_await _readImage(std::move(bytes));
    if (const std::optional<QStringList> links = exportLinks(bytes)) {
        std::optional<QString> problem;
        // A bad link does not stop the ones after it, and only the first problem is reported: with
        // the second and fourth of five links wrong, three are taken and the second's problem is
        // told.
        for (const QString &link : *links) {
            if (std::optional<QString> wrong = takeText(link); wrong && !problem)
                problem = std::move(wrong);
        }
        co_return problem;
    }
    const std::optional<ExportFile> file = _reader.recognise(bytes, name);
    if (!file) co_return notRecognised;
    co_return co_await _readExport(std::move(ctx), std::move(bytes), name, file->encrypted);
}

QCoro::Task<std::optional<QString>> ImportScreenState::_readImage(QByteArray bytes) {
    const ScreenContext ctx = context();
    QrDecoderProcess::Result result;
    {
        // Lives in this flow, which outlives the screen: the screen only stops it.
        QrDecoderProcess decoder(&services().timers());
        // Lets cancelReading() and the destructor stop the decoder during the wait below.
        _decoding = &decoder;
        Q_EMIT changed();
        result = co_await decoder.decodeImageFile(std::move(bytes));
    }
    if (!ctx.mounted()) co_return std::nullopt;
    Q_EMIT changed();
    switch (result.status) {
    case QrDecoderProcess::Status::found:
        co_return takeText(result.text);
    case QrDecoderProcess::Status::noCode:
        co_return u"Nie znaleziono kodu QR na obrazie."_s;
    case QrDecoderProcess::Status::timedOut:
    case QrDecoderProcess::Status::failed:
        co_return u"Nie udało się odczytać kodu QR z tego obrazu."_s;
    case QrDecoderProcess::Status::cancelled:
        // Passed on to the loop in openFilesFlow(), which then leaves the remaining files unread.
        _cancelled = true;
        break;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>>
ImportScreenState::_readExport(ScreenContext ctx, QByteArray bytes, QString name, bool encrypted) {
    if (!encrypted) {
        const QString none;
        const ReadOutcome outcome = co_await readOffThread(_reader, bytes, name, none);
        if (!ctx.mounted()) co_return std::nullopt;
        if (!outcome.found) co_return outcome.failure;
        _take(*outcome.found);
        co_return std::nullopt;
    }
    PasswordDialogState dialog(/*confirm=*/false, u"Hasło do pliku eksportu"_s);
    std::optional<QString> password = co_await dialog.ask(ctx);
    // Each turn tries one password on the same bytes. A wrong one keeps the dialog open and asks
    // again; any other outcome closes it and ends the loop.
    while (password && ctx.mounted()) {
        dialog.setProgress(u"Odszyfrowywanie…"_s);
        const ReadOutcome outcome = co_await readOffThread(_reader, bytes, name, *password);
        // Done before the checks below, since they may leave the function.
        crypto::wipe(*password);
        // Closing the dialog during decryption means giving up, so even a successful result is
        // dropped.
        if (!ctx.mounted() || !dialog.isOpen()) co_return std::nullopt;
        if (outcome.wrongPassword) {
            dialog.refuse(u"Nieprawidłowe hasło."_s);
            password = co_await dialog.nextPassword();
            continue;
        }
        // Closing is a wait too, so the screen is checked again before the accounts go into the
        // preview.
        co_await dialog.close();
        if (!ctx.mounted()) co_return std::nullopt;
        if (!outcome.found) co_return outcome.failure;
        _take(*outcome.found);
        co_return std::nullopt;
    }
    // Closed without a password: this file is left out, without a word.
    co_return std::nullopt;
}

QCoro::Task<> ImportScreenState::pasteLinkFlow(ScreenContext ctx) {
    const std::optional<QVariant> answer = co_await showDialog(ctx, Component::pasteLinkDialog, {});
    if (!answer || !ctx.mounted()) co_return;
    const QString text = answer->toString();
    if (text.trimmed().isEmpty()) co_return;
    if (const std::optional<QString> problem = takeText(text)) snack(ctx, *problem);
}

QCoro::Task<> ImportScreenState::importFlow(ScreenContext ctx) {
    // Set before the first wait, so a second press finds the import running. It is cleared only
    // after a failure, as success closes the screen.
    _busy = true;
    Q_EMIT changed();
    const QList<OtpAccount> accounts = _preview.checkedAccounts();
    // Counted before the wait: a change in the repository during it marks rows as present anew,
    // and accounts just stored would then be counted as skipped.
    const int left = _preview.presentCount();
    std::optional<int> added;
    QString failure;
    try {
        added = co_await services().repository().importAll(accounts);
    } catch (const std::exception &error) {
        // Nothing was stored: the list is as it was and the user may try again.
        failure = withReason(u"Nie udało się zapisać kont."_s, error);
    }
    if (!ctx.mounted()) co_return;
    if (added) {
        // Skipped are the ticked accounts that were not added plus those present from the start: 5
        // ticked, 4 added and 2 present give 5 - 4 + 2 = 3.
        snack(ctx, importedNotice(*added, int(accounts.size()) - *added + left));
        finish();
        co_return;
    }
    _busy = false;
    Q_EMIT changed();
    snack(ctx, failure);
}

} // namespace quenvo
