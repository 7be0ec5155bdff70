// TEMPORARY: a stand-in that recognises no export file, so that the importer's screens link
// before the real readers arrive. It is replaced as a whole by the readers' own file.
#include "import/export_files.h"

using namespace Qt::StringLiterals;

namespace quenvo {

std::optional<ExportFile> recogniseExportFile(const QByteArray &, const QString &) {
    return std::nullopt;
}

ImportedAccounts readExportFile(const QByteArray &, const QString &, const QString &) {
    throw FormatError(u"Nie rozpoznano pliku."_s);
}

} // namespace quenvo
