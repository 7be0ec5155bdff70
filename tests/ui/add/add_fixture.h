#pragma once

#include "core/base32.h"
#include "core/otp_account.h"
#include "data/account_repository.h"
#include "framework/ui_host.h"
#include "support/fake_ui_host.h"
#include "support/memory_key_value_store.h"
#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace quenvo::test {

inline const QString bankLink =
    QStringLiteral("otpauth://totp/Bank:jan@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Bank");

// The repository over an in-memory store, a scripted host, the calling screen (reset it to
// make the screen go away) and a folder for the files that the file dialogs answer.
struct AddFixture {
    MemoryKeyValueStore store;
    AccountRepository repository{store};
    FakeUiHost host;
    std::unique_ptr<QObject> screen = std::make_unique<QObject>();
    QTemporaryDir folder;

    AddFixture() { runTask(repository.load()); }

    ScreenContext context() { return ScreenContext(screen.get(), &host); }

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
};

inline OtpAccount accountNamed(const QString &issuer, const QString &name) {
    return OtpAccount(OtpAccount::newId(), issuer, name, Base32::decode(u"JBSWY3DPEHPK3PXP"),
                      OtpType::totp, OtpAlgorithm::sha1, 6, 30, 0);
}

} // namespace quenvo::test
