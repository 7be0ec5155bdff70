#include "framework/ui_setup.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQuickStyle>
#include <QTranslator>

#include <utility>

using namespace Qt::StringLiterals;

namespace quenvo::ui {

namespace {

// The Polish for texts of Qt's own file dialog that Qt's Polish catalogue lacks; asked before
// Qt's catalogues, it answers nothing else.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "FileDialog") != 0) return {};
        if (qstrcmp(sourceText, "File name") == 0) return u"Nazwa pliku"_s;
        if (qstrcmp(sourceText, "Filter") == 0) return u"Filtr"_s;
        return {};
    }
};

} // namespace

void prepareApplication(QGuiApplication &application) {
    QQuickStyle::setStyle(u"Material"_s);
    prepareLanguageAndFonts(application);
}

void prepareLanguageAndFonts(QGuiApplication &application) {
    // The module's entry point comes here too, after a test program may have.
    static bool prepared = false;
    if (std::exchange(prepared, true)) return;
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    QLocale::setDefault(polish);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &catalogue : {u"qtbase"_s, u"qtdeclarative"_s}) {
        auto *translator = new QTranslator(&application);
        if (translator->load(polish, catalogue, u"_"_s, folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
    // Installed last, so asked first.
    QCoreApplication::installTranslator(new MissingQtTexts(&application));
    QFontDatabase::addApplicationFont(u":/qt/qml/Quenvo/Ui/fonts/MaterialIcons-Regular.ttf"_s);
}

} // namespace quenvo::ui
