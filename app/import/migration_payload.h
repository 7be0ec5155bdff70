#pragma once

#include "import/imported_accounts.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <optional>

namespace quenvo {

// One QR code of an account export in the otpauth-migration://offline?data=… form: a Base64
// protocol-buffer message with the accounts and where the code stands in its set of codes.
struct MigrationPayload {
    ImportedAccounts entries;
    // The export's number of codes, this one's place among them (from 0) and the export's
    // identifier, shared by all its codes.
    qint64 batchSize = 1;
    qint64 batchIndex = 0;
    qint64 batchId = 0;
    // A digest of the message, which tells a code read twice from another one.
    QByteArray digest;
};

namespace migration {

// The longest link read, in UTF-8 bytes: as a single account's link, far above what one QR
// code holds.
inline constexpr qsizetype maxLinkBytes = 8192;

// Whether `text` (white space around it aside) is a link of the otpauth-migration scheme, in
// any letter case, whatever else it holds.
bool isMigrationLink(QStringView text);

// Throws FormatError with a Polish sentence for anything but a complete, undamaged code.
MigrationPayload parseLink(QStringView text);
// The message itself, as the link's data holds it after Base64.
MigrationPayload decodePayload(QByteArrayView message);

} // namespace migration

// The codes of one export, read one at a time in any order. A code read again is ignored; a
// code of another export is refused while this one is incomplete. Once complete, a code of a
// new export starts the next set.
class MigrationBatch {
public:
    // What a code brought: its entries, none when it had been read before.
    struct Added {
        ImportedAccounts entries;
        bool repeated = false;
    };

    // Throws FormatError with a sentence that says how many codes the set still lacks.
    Added add(const MigrationPayload &payload);

    bool started() const { return _total > 0; }
    bool isComplete() const { return started() && missing() == 0; }
    qint64 total() const { return _total; }
    qint64 received() const { return _digests.size(); }
    qint64 missing() const { return _total - received(); }
    // "Brakuje jeszcze 2 z 3 kodów eksportu.", empty unless a set is incomplete.
    QString missingText() const;

private:
    qint64 _id = 0;
    qint64 _total = 0;
    // By place in the set.
    QMap<qint64, QByteArray> _digests;
};

} // namespace quenvo
