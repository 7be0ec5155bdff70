/*
 * Lists the licences named in a JSON index among the application's built-in resources and shows
 * the text of a chosen one. The list page reads the index once and opens a text page with the
 * chosen entry's file name; setting that name loads the text and splits it into paragraphs.
 */
#include "settings/licences_screen_state.h"

#include "framework/start_flow.h"

#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

const QString folder = u":/qt/qml/Quenvo/Ui/licences/"_s;

QString readResource(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

QList<Licence> shippedLicences() {
    QList<Licence> licences;
    // An index that is absent or is not a JSON array gives an empty array here, and so an empty
    // list rather than an error.
    const QJsonArray index =
        QJsonDocument::fromJson(readResource(folder + u"index.json"_s).toUtf8()).array();
    for (const QJsonValue entry : index) {
        const QJsonObject object = entry.toObject();
        licences.append({object.value(u"name"_s).toString(), object.value(u"licence"_s).toString(),
                         object.value(u"file"_s).toString()});
    }
    return licences;
}

// Reads only files the index names; for any other name the text is empty.
QString licenceText(const QString &file) {
    for (const Licence &licence : shippedLicences())
        if (licence.file == file) return readResource(folder + file);
    return {};
}

LicencesScreenState::LicencesScreenState(QObject *parent)
    : AppInfoScreenState(parent)
    , _licences(shippedLicences()) {}

QVariantList LicencesScreenState::licences() const {
    QVariantList rows;
    for (const Licence &licence : _licences)
        rows.append(QVariantMap{
            {u"name"_s, licence.name}, {u"licence"_s, licence.licence}, {u"file"_s, licence.file}});
    return rows;
}

// The index counts rows of licences(), which follow the order of the same stored list.
void LicencesScreenState::licenceClicked(int index) {
    if (index < 0 || index >= _licences.size()) return;
    startFlow(openLicence(_licences.at(index)));
}

// Takes its entry by value, so the coroutine has its own copy while it waits.
QCoro::Task<> LicencesScreenState::openLicence(Licence licence) {
    const QVariantMap properties{
        {u"title"_s, licence.name}, {u"licence"_s, licence.licence}, {u"file"_s, licence.file}};
    co_await push(context(), Component::licenceTextScreen, properties);
}

void LicenceTextScreenState::setFile(const QString &file) {
    if (file == _file) return;
    _file = file;
    static const QRegularExpression blankLines(u"\n{2,}"_s);
    // Single line breaks stay within a paragraph: "a\nb\n\n\nc" gives "a\nb" and "c".
    _paragraphs = licenceText(file).split(blankLines, Qt::SkipEmptyParts);
    Q_EMIT changed();
}

QFont LicenceTextScreenState::textFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    return font;
}

} // namespace quenvo
