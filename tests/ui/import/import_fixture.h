/*
 * Sets up an ImportScreenState over fake services, with a reader for an invented text format in
 * place of the real export readers. A test writes a file into the fixture's folder and queues its
 * path on the host; the screen then asks the reader to recognise the bytes and to read them. The
 * outcome is seen in the host's notices and the repository's accounts. The reader takes its gate
 * when it is built, so a test that sets a gate must give the screen a new reader.
 */
#pragma once

#include "core/base32.h"
#include "core/otp_account.h"
#include "core/otp_auth_uri.h"
#include "import/export_files.h"
#include "import/import_screen_state.h"
#include "screen_fixture.h"

#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace quenvo::test {

// Files of a made-up export format that the injected reader knows: "PLAIN" or "LOCKED
// <password>" on the first line, then one otpauth:// link a line, "SKIP <name>" for an entry
// that cannot be shown, "DAMAGED" for a file that cannot be read. While `gate` is set, every
// read waits on it first.
struct FakeExports {
    // Null lets reads run straight through.
    std::shared_ptr<QSemaphore> gate;
    // Atomic, because a read may run on a worker thread while the test polls the count.
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);

    ExportReader reader() const {
        ExportReader reader;
        reader.recognise = [](const QByteArray &bytes,
                              const QString &) -> std::optional<ExportFile> {
            if (bytes.startsWith("PLAIN")) return ExportFile{ExportFileKind::aegis, false};
            if (bytes.startsWith("LOCKED")) return ExportFile{ExportFileKind::aegis, true};
            return std::nullopt;
        };
        // The shared pointers are captured by value rather than through this object, so a read
        // still held at the gate stays valid if the fixture's own copies go.
        reader.read = [gate = gate, reads = reads](const QByteArray &bytes, const QString &,
                                                   const QString &password) {
            // Counted before the wait, so a test can tell that a read has begun while the gate
            // still holds it.
            ++*reads;
            if (gate) gate->acquire();
            QList<QByteArray> lines = bytes.split('\n');
            const QByteArray head = lines.takeFirst();
            // Seven characters are the word LOCKED and the space after it: "LOCKED tajne" leaves
            // "tajne".
            if (head.startsWith("LOCKED") && head.mid(7) != password.toUtf8())
                throw WrongPasswordError();
            ImportedAccounts found;
            for (const QByteArray &line : lines) {
                // Throwing drops the entries already found above this line, so a damaged file
                // brings nothing.
                if (line == "DAMAGED") throw FormatError(QStringLiteral("Plik jest uszkodzony."));
                if (line.startsWith("SKIP "))
                    found.skipped.append({QString::fromUtf8(line.mid(5)),
                                          QStringLiteral("Nieobsługiwany typ kodu (Steam).")});
                else if (!line.isEmpty())
                    found.accounts.append(OtpAuthUri::parse(QString::fromUtf8(line)));
            }
            return found;
        };
        return reader;
    }
};

inline QByteArray linkOf(const QString &issuer, const QString &name,
                         const QString &secret = QStringLiteral("JBFHX9CSUMMI2IFV")) {
    return "otpauth://totp/" + QUrl::toPercentEncoding(issuer) + ':' +
           QUrl::toPercentEncoding(name) + "?secret=" + secret.toUtf8();
}

// Shares its default secret with linkOf(), so the same issuer and name make a stored account and a
// link that the import sees as duplicates.
inline OtpAccount storedAccount(const QString &issuer, const QString &name,
                                const QString &secret = QStringLiteral("JBFHX9CSUMMI2IFV")) {
    return OtpAccount(OtpAccount::newId(), issuer, name, Base32::decode(secret), OtpType::totp,
                      OtpAlgorithm::sha1, 6, 30, 0);
}

// The screen over the fakes, with the made-up reader and a folder for the picked files.
struct ImportFixture : ScreenFixture {
    FakeExports exports;
    QTemporaryDir folder;
    // Declared last, so it is destroyed first, before the folder and the services of the base that
    // it works with.
    std::unique_ptr<ImportScreenState> screen;

    explicit ImportFixture(const QList<OtpAccount> &stored = {}) {
        loadAccounts(stored);
        screen = std::make_unique<ImportScreenState>();
        // The reader is set before the screen is attached, so the screen never works without the
        // made-up one.
        screen->setReader(exports.reader());
        screen->attach(*services, host);
    }

    QString file(const QString &name, const QByteArray &bytes) const {
        QString path = folder.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QStringList notices() const {
        QStringList messages;
        for (const auto &notice : host.notices)
            messages.append(notice.message);
        return messages;
    }

    QStringList storedTitles() const {
        QStringList titles;
        for (const OtpAccount &account : repository.accounts())
            titles.append(account.issuer() + u':' + account.name());
        return titles;
    }
};

} // namespace quenvo::test
