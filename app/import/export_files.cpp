#include "import/export_files.h"

#include "core/errors.h"
#include "core/text.h"
#include "import/aegis_export.h"
#include "import/and_otp_export.h"
#include "import/otpauth_list.h"
#include "import/two_fas_export.h"

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

// How much of a file that cannot be parsed is looked at to tell what it was meant to be.
constexpr qsizetype sniffedSize = qsizetype(64) * 1024;

std::optional<ExportFile> recogniseJson(const Json &json) {
    bool encrypted = false;
    if (isAegisExport(json, &encrypted)) return ExportFile{ExportFileKind::aegis, encrypted};
    if (isTwoFasExport(json, &encrypted)) return ExportFile{ExportFileKind::twoFas, encrypted};
    if (isAndOtpExport(json)) return ExportFile{ExportFileKind::andOtp, false};
    return std::nullopt;
}

// A file too large to read or that does not parse, known by how it starts, so that reading it
// says what is wrong with it instead of not knowing it. It is never taken as encrypted: no
// password is asked for a file that cannot be read.
std::optional<ExportFile> recogniseDamaged(QByteArrayView file) {
    const QByteArrayView start = file.first(std::min(file.size(), sniffedSize));
    const QString text = text::trimmed(QString::fromUtf8(start));
    if (text.startsWith(u'{')) {
        if (text.contains(u"\"header\"") && text.contains(u"\"db\""))
            return ExportFile{ExportFileKind::aegis, false};
        if (text.contains(u"\"services")) return ExportFile{ExportFileKind::twoFas, false};
        return std::nullopt;
    }
    if (text.startsWith(u'[') && text.contains(u"\"secret\""))
        return ExportFile{ExportFileKind::andOtp, false};
    if (looksLikeOtpauthList(start)) return ExportFile{ExportFileKind::otpauthList, false};
    return std::nullopt;
}

bool namesEncryptedAndOtp(const QString &fileName) {
    return fileName.endsWith(u".aes"_s, Qt::CaseInsensitive);
}

} // namespace

std::optional<ExportFile> recogniseExportFile(const QByteArray &file, const QString &fileName) {
    if (file.size() > maxExportFileSize) {
        if (const std::optional<ExportFile> kind = recogniseDamaged(file)) return kind;
        if (namesEncryptedAndOtp(fileName)) return ExportFile{ExportFileKind::andOtp, false};
        return std::nullopt;
    }
    if (const std::optional<Json> json = json::parse(file)) return recogniseJson(*json);
    if (looksLikeOtpauthList(file)) return ExportFile{ExportFileKind::otpauthList, false};
    if (const std::optional<ExportFile> kind = recogniseDamaged(file)) return kind;
    // One too short to hold its header is read as damaged, without asking for a password.
    if (namesEncryptedAndOtp(fileName))
        return ExportFile{ExportFileKind::andOtp, file.size() >= minEncryptedAndOtpSize};
    return std::nullopt;
}

ImportedAccounts readExportFile(const QByteArray &file, const QString &fileName,
                                const QString &password) {
    if (file.size() > maxExportFileSize)
        throw FormatError(u"Plik jest za duży: eksport innej aplikacji może mieć najwyżej 4 MB."_s);
    const std::optional<ExportFile> kind = recogniseExportFile(file, fileName);
    if (!kind)
        throw FormatError(u"Nie rozpoznano pliku. Można zaimportować eksporty Aegis, 2FAS i "
                          u"andOTP oraz plik tekstowy z linkami otpauth://."_s);
    switch (kind->kind) {
    case ExportFileKind::otpauthList:
        return readOtpauthList(file);
    case ExportFileKind::aegis:
        return readAegisExport(file, password);
    case ExportFileKind::twoFas:
        return readTwoFasExport(file, password);
    case ExportFileKind::andOtp:
        return readAndOtpExport(file, password, kind->encrypted);
    }
    throw FormatError(u"Nie rozpoznano pliku."_s);
}

} // namespace quenvo
