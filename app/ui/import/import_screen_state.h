#pragma once

#include "framework/screen_state.h"
#include "import/export_files.h"
#include "import/import_preview.h"
#include "import/migration_payload.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quenvo {

class QrDecoderProcess;

// How the screen reads other applications' export files; tests give their own.
struct ExportReader {
    std::function<std::optional<ExportFile>(const QByteArray &, const QString &)> recognise =
        recogniseExportFile;
    // Runs on a worker: it may derive a key from the password.
    std::function<ImportedAccounts(const QByteArray &, const QString &, const QString &)> read =
        readExportFile;
};

// Brings accounts from other authenticators: export files (asking for the password of an
// encrypted one), images of export QR codes and pasted export links, several codes of one
// export in any order. What was found is shown with a check box per account and the entries
// that cannot be shown here; nothing is stored until "Importuj", which adds the ticked
// accounts in one go.
class ImportScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // An export link to begin with, as the add-account flow hands it over.
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY changed)
    // Files or images are being read; no second reading starts meanwhile.
    Q_PROPERTY(bool reading READ reading NOTIFY changed)
    // An image is searched for a code: cancelReading() stops it.
    Q_PROPERTY(bool decoding READ decoding NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(quenvo::ImportPreview *preview READ preview CONSTANT)
    // Anything found yet: accounts or skipped entries.
    Q_PROPERTY(bool found READ found NOTIFY changed)
    // Each {name, reason}.
    Q_PROPERTY(QVariantList skipped READ skipped NOTIFY changed)
    Q_PROPERTY(QString missingText READ missingText NOTIFY changed)
    Q_PROPERTY(int checkedCount READ checkedCount NOTIFY changed)
    Q_PROPERTY(QString importText READ importText NOTIFY changed)

public:
    explicit ImportScreenState(QObject *parent = nullptr);
    ~ImportScreenState() override;

    QString link() const { return _link; }
    void setLink(const QString &link);
    bool reading() const { return _reading; }
    bool decoding() const { return !_decoding.isNull(); }
    bool busy() const { return _busy; }
    ImportPreview *preview() { return &_preview; }
    bool found() const { return _preview.size() > 0 || !_skipped.isEmpty(); }
    QVariantList skipped() const;
    const QList<SkippedEntry> &skippedEntries() const { return _skipped; }
    // How many codes the export being read still lacks, and how to give them; empty when none.
    QString missingText() const;
    int checkedCount() const { return _preview.checkedCount(); }
    // "Importuj (N)".
    QString importText() const;

    void setReader(ExportReader reader) { _reader = std::move(reader); }

    // Export files or images, chosen in the open dialog.
    Q_INVOKABLE void openFiles();
    // An export link, typed or pasted in the paste dialog.
    Q_INVOKABLE void pasteLink();
    // Stops the search of an image for a code, and the files after it.
    Q_INVOKABLE void cancelReading();
    Q_INVOKABLE void setChecked(int row, bool checked);
    // Stores the ticked accounts; does nothing while that runs.
    Q_INVOKABLE void importAccounts();
    Q_INVOKABLE void back();

    QCoro::Task<> openFilesFlow(ScreenContext ctx);
    QCoro::Task<> pasteLinkFlow(ScreenContext ctx);
    QCoro::Task<> importFlow(ScreenContext ctx);

    // A QR code's or a pasted text: an export code, or a single account's link. What is
    // wrong with it, or none when it was taken.
    std::optional<QString> takeText(const QString &text);

protected:
    void opened() override;

private:
    QCoro::Task<std::optional<QString>> _readFile(ScreenContext ctx, QString path);
    QCoro::Task<std::optional<QString>> _readImage(QByteArray bytes);
    QCoro::Task<std::optional<QString>> _readExport(ScreenContext ctx, QByteArray bytes,
                                                    QString name, bool encrypted);
    void _take(const ImportedAccounts &found);
    void _setReading(bool reading);

    QString _link;
    ExportReader _reader;
    MigrationBatch _batch;
    ImportPreview _preview;
    QList<SkippedEntry> _skipped;
    bool _reading = false;
    bool _cancelled = false;
    bool _busy = false;
    // The decode of the image being read; stopped with the screen.
    QPointer<QrDecoderProcess> _decoding;
};

} // namespace quenvo
