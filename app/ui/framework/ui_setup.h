#pragma once

class QGuiApplication;

namespace quenvo::ui {

// What every process that shows the views sets up once, before the engine starts: the
// Material style, the Polish locale with Qt's own Polish texts for its controls, and the
// icon font.
void prepareApplication(QGuiApplication &application);
// All of it but the style, which the host sets before it creates the engine. Runs once.
void prepareLanguageAndFonts(QGuiApplication &application);

} // namespace quenvo::ui
