/*
 * Reads a package's content in two ways, through the JSON library's tree and through
 * PackageContent, and reduces each reading to a ContentOutcome that a test can compare. Both
 * readings run inside contentOutcomeOf(), which turns the project's exceptions into a kind and a
 * message. sameOutcome() then compares kind, message, expiry and the accounts in order, so the two
 * readers have to agree on the wording of an error too.
 */
#pragma once

#include "core/errors.h"
#include "core/json.h"
#include "core/package_content.h"
#include "core/packages.h"

#include <QList>
#include <QString>

#include <cstdlib>
#include <optional>

namespace quenvo::test {

// What reading a package's content came to: "ok" with the accounts and "expires", or the
// kind of error with its message.
struct ContentOutcome {
    QString kind;
    QString message;
    QList<OtpAccount> accounts;
    std::optional<QString> expires;
};

// Error is caught last, so that the narrower kinds keep their own names. An exception outside
// these types passes through to the test.
template<typename Read> ContentOutcome contentOutcomeOf(Read &&read) {
    ContentOutcome outcome{QStringLiteral("ok"), {}, {}, {}};
    try {
        read(outcome);
    } catch (const FormatError &e) {
        // Assigning the whole outcome also drops an "expires" that the reading had stored before
        // it failed.
        outcome = {QStringLiteral("format"), e.message(), {}, {}};
    } catch (const TypeError &e) {
        outcome = {QStringLiteral("type"), e.message(), {}, {}};
    } catch (const ArgumentError &e) {
        outcome = {QStringLiteral("argument"), e.message(), {}, {}};
    } catch (const Error &e) {
        outcome = {QStringLiteral("other"), e.message(), {}, {}};
    }
    return outcome;
}

// Through the JSON library's tree, the way packages were read before the one-pass reader.
inline ContentOutcome referenceOutcome(QByteArrayView content) {
    return contentOutcomeOf([content](ContentOutcome &outcome) {
        const std::optional<Json> package = json::parse(content);
        if (!package) throw FormatError(QStringLiteral("Nieprawidłowy format danych"));
        if (!package->is_object()) throw TypeError(QStringLiteral("Paczka musi być obiektem JSON"));
        const auto expires = package->find("expires");
        // An "expires" that is not a string counts as absent here, not as an error.
        if (expires != package->end() && expires->is_string())
            outcome.expires = json::fromUtf8(expires->get_ref<const std::string &>());
        outcome.accounts = _accounts(*package);
    });
}

inline ContentOutcome readerOutcome(QByteArrayView content) {
    return contentOutcomeOf([content](ContentOutcome &outcome) {
        PackageContent package = PackageContent::read(content);
        if (!package.isObject()) throw TypeError(QStringLiteral("Paczka musi być obiektem JSON"));
        outcome.expires = package.expires();
        outcome.accounts = package.takeAccounts();
    });
}

// Equal but for a "createdAt" left out, which each reading stamps with its own time.
inline bool sameAccount(const OtpAccount &a, const OtpAccount &b) {
    const qint64 apart = a.createdAt().microsecondsTo(b.createdAt());
    // Times 59 s apart pass when both are UTC, 60 s apart do not; otherwise they must be equal.
    const bool sameTime =
        a.createdAt() == b.createdAt() ||
        (a.createdAt().isUtc() && b.createdAt().isUtc() && std::llabs(apart) < 60'000'000);
    return sameTime && a.id() == b.id() && a.issuer() == b.issuer() && a.name() == b.name() &&
           a.secret() == b.secret() && a.type() == b.type() && a.algorithm() == b.algorithm() &&
           a.digits() == b.digits() && a.period() == b.period() && a.counter() == b.counter();
}

inline bool sameOutcome(const ContentOutcome &a, const ContentOutcome &b) {
    // The sizes are compared before the loop, which indexes both lists with the same i.
    if (a.kind != b.kind || a.message != b.message || a.expires != b.expires ||
        a.accounts.size() != b.accounts.size())
        return false;
    for (qsizetype i = 0; i < a.accounts.size(); ++i)
        if (!sameAccount(a.accounts[i], b.accounts[i])) return false;
    return true;
}

} // namespace quenvo::test
