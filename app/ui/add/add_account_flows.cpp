#include "add/add_account_flows.h"

#include "core/otp_account.h"
#include "core/otp_auth_uri.h"
#include "data/account_repository.h"
#include "framework/file_helpers.h"
#include "services/qr_image_decoder.h"

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

QCoro::Task<> _addFromUri(ScreenContext ctx, AccountRepository &repository, QString text) {
    std::optional<OtpAccount> account;
    try {
        account = OtpAuthUri::parse(text);
    } catch (const FormatError &error) {
        snack(ctx, error.message());
        co_return;
    }
    co_await saveAccount(std::move(ctx), repository, std::move(*account));
}

// The entered text, untrimmed (the parser trims it); none when cancelled or blank.
QCoro::Task<std::optional<QString>> _askForLink(ScreenContext ctx) {
    const std::optional<QVariant> answer = co_await showDialog(ctx, Component::pasteLinkDialog, {});
    const QString text = answer ? answer->toString() : QString();
    if (text.trimmed().isEmpty()) co_return std::nullopt;
    co_return text;
}

// Tells the screen that decoding runs for as long as it lives, also when decoding throws.
class Decoding {
public:
    explicit Decoding(const add_account::DecodingChanged &changed)
        : _changed(changed) {
        if (_changed) _changed(true);
    }
    ~Decoding() {
        if (_changed) _changed(false);
    }
    Decoding(const Decoding &) = delete;
    Decoding &operator=(const Decoding &) = delete;

private:
    const add_account::DecodingChanged &_changed;
};

QCoro::Task<> addFromImage(ScreenContext ctx, AccountRepository &repository,
                           add_account::DecodingChanged decodingChanged) {
    std::optional<QByteArray> bytes;
    const QStringList extensions = add_account::imageExtensions();
    try {
        bytes = co_await pickFileBytes(ctx, extensions, UiHost::FileKind::qrImage,
                                       files::maxImageBytes);
    } catch (const FileError &error) {
        if (ctx.mounted()) snack(ctx, error.message());
        co_return;
    }
    if (!bytes || !ctx.mounted()) co_return;
    std::optional<QString> text;
    {
        const Decoding decoding(decodingChanged);
        text = co_await decodeQrFromImageAsync(std::move(*bytes));
    }
    if (!ctx.mounted()) co_return;
    if (!text) {
        snack(ctx, u"Nie znaleziono kodu QR na obrazie."_s);
        co_return;
    }
    co_await _addFromUri(std::move(ctx), repository, *text);
}

QCoro::Task<> addFromLink(ScreenContext ctx, AccountRepository &repository) {
    const std::optional<QString> text = co_await _askForLink(ctx);
    if (!text || !ctx.mounted()) co_return;
    co_await _addFromUri(std::move(ctx), repository, *text);
}

QCoro::Task<> addByHand(ScreenContext ctx, AccountRepository &repository) {
    const std::optional<QVariant> answer = co_await push(ctx, Component::manualEntryScreen, {});
    if (!answer || answer->metaType() != QMetaType::fromType<OtpAccount>() || !ctx.mounted())
        co_return;
    OtpAccount account = *static_cast<const OtpAccount *>(answer->constData());
    co_await saveAccount(std::move(ctx), repository, std::move(account));
}

enum class Outcome { yes, duplicate, failed };

struct Stored {
    Outcome outcome = Outcome::yes;
    // What to tell the user when it failed.
    QString failure;
};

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
                                    add_account::DecodingChanged decodingChanged) {
    const std::optional<QVariant> answer = co_await showSheet(ctx, Component::addAccountSheet, {});
    const std::optional<add_account::Choice> choice = choiceOf<add_account::Choice>(answer);
    if (!choice || !ctx.mounted()) co_return;
    switch (*choice) {
    case add_account::Choice::image:
        co_await addFromImage(std::move(ctx), repository, std::move(decodingChanged));
        break;
    case add_account::Choice::paste:
        co_await addFromLink(std::move(ctx), repository);
        break;
    case add_account::Choice::manual:
        co_await addByHand(std::move(ctx), repository);
        break;
    case add_account::Choice::transfer:
    case add_account::Choice::scan:
        // Their screens (receiving from another device, the camera) do not exist yet, and the
        // sheet offers neither: the flow ends here, as when such a screen is left at once.
        break;
    }
}

QCoro::Task<> saveAccount(ScreenContext ctx, AccountRepository &repository, OtpAccount account) {
    const QString label = account.displayTitle();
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
        if (!addAnyway || !ctx.mounted()) co_return;
        stored = co_await store(repository, account, /*allowDuplicate=*/true);
    }
    if (!ctx.mounted()) co_return;
    // Nothing was stored, so the list is as it was; the user can simply try again.
    if (stored.outcome == Outcome::failed)
        snack(ctx, stored.failure);
    else
        snack(ctx, u"Dodano: "_s + label);
}

} // namespace quenvo
