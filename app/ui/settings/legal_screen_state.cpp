/*
 * Backs the pages that show who publishes the application and its privacy policy. The texts come
 * from the legal namespace, and the policy is assembled here into a single rich text: a title, a
 * small date and address block, then each section's heading, paragraphs and bullets. Text is
 * HTML-escaped before it goes into the markup, so block() expects its html argument to be escaped
 * already.
 */
#include "settings/legal_screen_state.h"

#include "framework/start_flow.h"
#include "settings/legal_texts.h"
#include "theme/theme.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

// A block of the policy in one of the theme's text styles, `top` pixels below the one before.
QString block(const QString &html, const QFont &font, int top, const QString &extraStyle = {}) {
    // The style and the text go in last and through one arg() call, which fills both markers in a
    // single pass. A "%1" within the text therefore stays as it is instead of being taken for a
    // marker.
    return u"<p style=\"margin-top:%1px; margin-bottom:0px; font-size:%2px; font-weight:%3;"
           u" line-height:130%;%4\">%5</p>"_s.arg(top)
               .arg(font.pixelSize())
               .arg(font.weight())
               .arg(extraStyle, html);
}

// The small title style, a step bolder: without a medium weight, most fonts draw 500 as
// regular, and the headings would not stand out from the text.
QFont headingFont() {
    QFont font = Theme::titleSmall();
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

void ReadingScreenState::back() {
    finish();
}

QString AppInfoScreenState::appName() {
    return legal::appName();
}

QString AppInfoScreenState::version() {
    return legal::appVersion();
}

QString AppInfoScreenState::rightsNotice() {
    return legal::rightsNotice();
}

QString LegalScreenState::publisher() {
    return legal::publisherText();
}

QString LegalScreenState::contact() {
    return legal::contactText();
}

// A click handler cannot wait, so the coroutine that pushes the page is handed to startFlow.
void LegalScreenState::privacyPolicyClicked() {
    startFlow(openPage(Component::privacyPolicyScreen));
}

void LegalScreenState::licencesClicked() {
    startFlow(openPage(Component::licencesScreen));
}

QCoro::Task<> LegalScreenState::openPage(Component page) {
    co_await push(context(), page, {});
}

QString PrivacyPolicyScreenState::address() {
    return legal::policyAddress();
}

QString PrivacyPolicyScreenState::bodyHtml(const QColor &muted) {
    QString html = block(legal::policyTitle().toHtmlEscaped(), Theme::titleLarge(), 0);
    // The two parts are escaped separately so that the line break between them stays markup.
    html += block(legal::policyEffectiveDate().toHtmlEscaped() + u"<br>Wersja online: "_s +
                      address().toHtmlEscaped(),
                  Theme::bodySmall(), 8, u" color:%1;"_s.arg(muted.name()));
    const QFont body = Theme::bodyMedium();
    for (const legal::PolicySection &section : legal::policySections()) {
        html += block(section.heading.toHtmlEscaped(), headingFont(), 16);
        // The gap above the next block: 4 pixels after the heading, 8 after a paragraph. A section
        // with bullets only gets its list 4 pixels below the heading; one with paragraphs as well
        // gets it 8 below the last paragraph.
        int top = 4;
        for (const QString &paragraph : section.paragraphs) {
            html += block(paragraph.toHtmlEscaped(), body, top);
            top = 8;
        }
        // Without bullets no list is written, as an empty one would still be an element in the
        // document.
        if (section.bullets.isEmpty()) continue;
        html += u"<ul style=\"margin-top:%1px; margin-bottom:0px; -qt-list-indent:1;\">"_s.arg(top);
        for (const QString &bullet : section.bullets)
            html +=
                u"<li style=\"margin-top:4px; font-size:%1px; line-height:130%;\">%2</li>"_s.arg(
                    QString::number(body.pixelSize()), bullet.toHtmlEscaped());
        html += u"</ul>"_s;
    }
    return html;
}

void PrivacyPolicyScreenState::copyAddress() {
    QGuiApplication::clipboard()->setText(address());
    snack(context(), u"Skopiowano adres polityki."_s);
}

} // namespace quenvo
