/*
 * Takes a new account from a picture, the camera, a pasted link or the manual form to the
 * repository, as a chain of coroutines. The option sheet's answer picks one flow; those that yield
 * text meet in _addFromUri, which opens the import screen for an export and parses anything else,
 * and a parsed or hand-entered account ends in saveAccount. The user can leave the screen while a
 * flow is suspended, so the flows test ctx.mounted() after such a wait before they go on. ctx is
 * moved into a flow's last call and must not be used after it.
 */
#include "add/add_account_flows.h"

#include "core/otp_account.h"
#include "core/otp_auth_uri.h"
#include "core/text.h"
#include "data/account_repository.h"
#include "framework/file_helpers.h"
#include "import/migration_payload.h"
#include "services/qr_decoder_process.h"

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

// The import screen with the export's first code; a damaged one is told at once.
QCoro::Task<> importExport(ScreenContext ctx, QString text) {
    try {
        // Called only for the FormatError it throws on a damaged link; the result is dropped and
        // the screen gets the text itself.
        migration::parseLink(text);
    } catch (const FormatError &error) {
        snack(ctx, error.message());
        co_return;
    }
    QVariantMap properties{{u"link"_s, std::move(text)}};
    co_await push(std::move(ctx), Component::importScreen, std::move(properties));
}

QCoro::Task<> _addFromUri(ScreenContext ctx, AccountRepository &repository, QString text) {
    if (migration::isMigrationLink(text)) {
        co_await importExport(std::move(ctx), std::move(text));
        co_return;
    }
    // The optional carries the account out of the try block, so that saveAccount runs outside it
    // and an error thrown while saving is not reported as a malformed link.
    std::optional<OtpAccount> account;
    try {
        account = OtpAuthUri::parse(text);
    } catch (const FormatError &error) {
        snack(ctx, error.message());
        co_return;
    }
    co_await saveAccount(std::move(ctx), repository, std::move(*account));
}

// The entered text, untrimmed (the parser trims it); none when cancelled or blank. The field
// starts with `text`.
QCoro::Task<std::optional<QString>> _askForLink(ScreenContext ctx, QString text = {}) {
    QVariantMap properties;
    if (!text.isEmpty()) properties.insert(u"initialText"_s, text);
    const std::optional<QVariant> answer =
        co_await showDialog(ctx, Component::pasteLinkDialog, std::move(properties));
    QString entered = answer ? answer->toString() : QString();
    if (entered.trimmed().isEmpty()) co_return std::nullopt;
    co_return entered;
}

// The decode of one picture, shown on the screen for as long as it lives, also when the
// decode throws.
class ShownDecode {
public:
    // Keeps a reference to decoding.changed, so `decoding` must outlive this object. The callback
    // gets the address of the member _decoder, which stays valid until the destructor has run.
    explicit ShownDecode(const add_account::ImageDecoding &decoding)
        : _decoder(decoding.timers)
        , _changed(decoding.changed) {
        if (_changed) _changed(&_decoder);
    }
    ~ShownDecode() {
        // Members are destroyed after this body, so the screen is told to let go of the pointer
        // while the decoder still exists.
        if (_changed) _changed(nullptr);
    }
    // A copy would announce the end of the decode a second time, and its decoder would not be the
    // one the screen was given.
    ShownDecode(const ShownDecode &) = delete;
    ShownDecode &operator=(const ShownDecode &) = delete;

    QrDecoderProcess &decoder() { return _decoder; }

private:
    QrDecoderProcess _decoder;
    const std::function<void(QrDecoderProcess *)> &_changed;
};

QCoro::Task<> addFromImage(ScreenContext ctx, AccountRepository &repository,
                           add_account::ImageDecoding decoding) {
    std::optional<QByteArray> bytes;
    const QStringList extensions = add_account::imageExtensions();
    try {
        bytes = co_await pickFileBytes(ctx, extensions, UiHost::FileKind::qrImage,
                                       files::maxImageBytes);
    } catch (const FileError &error) {
        // The picker may fail after the screen has gone, and then there is nowhere left to show
        // the message.
        if (ctx.mounted()) snack(ctx, error.message());
        co_return;
    }
    if (!bytes || !ctx.mounted()) co_return;
    co_await addFromImageBytes(std::move(ctx), repository, std::move(*bytes), std::move(decoding));
}

// A migration link the camera read goes the way of a pasted one.
QCoro::Task<> addFromCamera(ScreenContext ctx, AccountRepository &repository) {
    const std::optional<QVariant> answer = co_await push(ctx, Component::scanQrScreen, {});
    if (!answer || !ctx.mounted()) co_return;
    co_await _addFromUri(std::move(ctx), repository, answer->toString());
}

QCoro::Task<> addByHand(ScreenContext ctx, AccountRepository &repository) {
    const std::optional<QVariant> answer = co_await push(ctx, Component::manualEntryScreen, {});
    // The type is compared before the cast below, because constData() is an untyped pointer:
    // reading any other answer as an OtpAccount would be undefined behaviour.
    if (!answer || answer->metaType() != QMetaType::fromType<OtpAccount>() || !ctx.mounted())
        co_return;
    // Copied, since `answer` is const; the copy can then be moved on into saveAccount.
    OtpAccount account = *static_cast<const OtpAccount *>(answer->constData());
    co_await saveAccount(std::move(ctx), repository, std::move(account));
}

enum class Outcome { yes, duplicate, failed };

struct Stored {
    Outcome outcome = Outcome::yes;
    // What to tell the user when it failed.
    QString failure;
};

// Turns the repository's exceptions into a value. C++ allows no co_await inside a catch handler,
// and saveAccount has to await a question to the user after a duplicate. Handlers are tried in
// order, so the one for duplicates stands before the general one.
QCoro::Task<Stored> store(AccountRepository &repository, OtpAccount account, bool allowDuplicate) {
    Stored stored;
    try {
        co_await repository.add(std::move(account), allowDuplicate);
    } catch (const DuplicateAccountException &) {
        stored.outcome = Outcome::duplicate;
    } catch (const std::exception &error) {
        stored.outcome = Outcome::failed;
        stored.failure = withReason(u"Nie udało się zapisać konta."_s, error);
    }
    co_return stored;
}

} // namespace

QStringList add_account::imageExtensions() {
    return {u"png"_s, u"jpg"_s, u"jpeg"_s, u"bmp"_s, u"gif"_s};
}

QCoro::Task<> showAddAccountOptions(ScreenContext ctx, AccountRepository &repository,
                                    add_account::ImageDecoding decoding) {
    const std::optional<QVariant> answer = co_await showSheet(ctx, Component::addAccountSheet, {});
    const std::optional<add_account::Choice> choice = choiceOf<add_account::Choice>(answer);
    // A sheet that gives no choice ends the flow silently, as does a screen that closed meanwhile.
    if (!choice || !ctx.mounted()) co_return;
    switch (*choice) {
    case add_account::Choice::image:
        co_await addFromImage(std::move(ctx), repository, std::move(decoding));
        break;
    case add_account::Choice::paste:
        co_await addFromLink(std::move(ctx), repository);
        break;
    case add_account::Choice::manual:
        co_await addByHand(std::move(ctx), repository);
        break;
    case add_account::Choice::transfer:
        // The screen adds what it receives itself.
        co_await push(std::move(ctx), Component::transferReceiveScreen, {});
        break;
    case add_account::Choice::otherApp:
        co_await push(std::move(ctx), Component::importScreen, {});
        break;
    case add_account::Choice::scan:
        co_await addFromCamera(std::move(ctx), repository);
        break;
    }
}

QCoro::Task<> addFromText(ScreenContext ctx, AccountRepository &repository, QString text) {
    co_await _addFromUri(std::move(ctx), repository, std::move(text));
}

QCoro::Task<> addFromImageBytes(ScreenContext ctx, AccountRepository &repository, QByteArray bytes,
                                add_account::ImageDecoding decoding) {
    // Declared outside the block so that it outlives the decode. The block ends `shown` first, so
    // the screen has already heard that the decode is over when a message, a dialog or the import
    // screen follows.
    QrDecoderProcess::Result result;
    {
        ShownDecode shown(decoding);
        // `decoding` is a parameter held in this coroutine's frame, so the callback that `shown`
        // refers to survives the suspension here.
        result = co_await shown.decoder().decodeImageFile(std::move(bytes));
    }
    if (!ctx.mounted()) co_return;
    switch (result.status) {
    case QrDecoderProcess::Status::found:
        co_await _addFromUri(std::move(ctx), repository, result.text);
        break;
    case QrDecoderProcess::Status::noCode:
        snack(ctx, u"Nie znaleziono kodu QR na obrazie."_s);
        break;
    case QrDecoderProcess::Status::timedOut:
    case QrDecoderProcess::Status::failed:
        snack(ctx, u"Nie udało się odczytać kodu QR z tego obrazu."_s);
        break;
    case QrDecoderProcess::Status::cancelled:
        break;
    }
}

QCoro::Task<> addFromLink(ScreenContext ctx, AccountRepository &repository, QString text) {
    const std::optional<QString> entered = co_await _askForLink(ctx, std::move(text));
    // Cancelled and blank entries look the same here, and both end the flow without a message.
    if (!entered || !ctx.mounted()) co_return;
    co_await _addFromUri(std::move(ctx), repository, *entered);
}

QCoro::Task<> saveAccount(ScreenContext ctx, AccountRepository &repository, OtpAccount account) {
    // Isolated within the sentences, which the name could otherwise reorder.
    const QString label = text::shownName(account.displayTitle());
    // `account` is copied rather than moved, because the same account is needed again if the user
    // agrees to a duplicate. The first attempt never allows one, so a duplicate cannot be added
    // without the question.
    Stored stored = co_await store(repository, account, /*allowDuplicate=*/false);
    if (stored.outcome == Outcome::duplicate) {
        if (!ctx.mounted()) co_return;
        ConfirmOptions options{
            u"To konto już jest"_s,
            u"„"_s + label + u"” z tym samym kluczem jest już na liście. Dodać mimo to?"_s,
            u"Nie"_s,
            u"Dodaj"_s,
            /*destructive=*/false,
            /*filled=*/false,
            /*dismissible=*/true,
        };
        const bool addAnyway = co_await confirm(ctx, std::move(options));
        // Declining leaves the list as it was and says nothing.
        if (!addAnyway || !ctx.mounted()) co_return;
        // Replaces the first outcome, so the message below speaks of this second attempt: a
        // failure here is reported even though the first try ended as a duplicate.
        stored = co_await store(repository, account, /*allowDuplicate=*/true);
    }
    // Leaving here skips only the announcement; an account stored above stays stored.
    if (!ctx.mounted()) co_return;
    // Nothing was stored, so the list is as it was; the user can simply try again.
    if (stored.outcome == Outcome::failed)
        snack(ctx, stored.failure);
    else
        snack(ctx, u"Dodano: "_s + label);
}

} // namespace quenvo
