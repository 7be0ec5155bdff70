/*
 * Gives the process its style, default locale, Qt translations and icon font, with all but the
 * style behind a flag that makes a repeated call do nothing.
 */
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

void prepareApplication(QGuiApplication &application) {
    QQuickStyle::setStyle(u"Material"_s);
    prepareLanguageAndFonts(application);
}

void prepareLanguageAndFonts(QGuiApplication &application) {
    // The module's entry point comes here too, after a test program may have.
    static bool prepared = false;
    // The flag goes up before the work, so a catalogue that fails to load is not tried again by a
    // later call.
    if (std::exchange(prepared, true)) return;
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    QLocale::setDefault(polish);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &catalogue : {u"qtbase"_s, u"qtdeclarative"_s}) {
        // Installing does not take ownership, so the application as parent keeps the translator
        // alive.
        auto *translator = new QTranslator(&application);
        if (translator->load(polish, catalogue, u"_"_s, folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
    QFontDatabase::addApplicationFont(u":/qt/qml/Quenvo/Ui/fonts/MaterialIcons-Regular.ttf"_s);
}

} // namespace quenvo::ui
