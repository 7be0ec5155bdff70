#pragma once

#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace quenvo::test {

// The item named `name` anywhere under `root` that is not hidden with a hidden ancestor
// (pages under the top one, closed popups); popups are included from the window's root.
inline QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root) return nullptr;
    if (!root->isVisible() && root->objectName() != name) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name)) return found;
    return nullptr;
}

// The window's root item, above its content: popups are under it too.
inline QQuickItem *windowRoot(QQuickWindow *window) {
    QQuickItem *root = window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    return root;
}

inline QQuickItem *findInWindow(QQuickWindow *window, const QString &name) {
    return findItem(windowRoot(window), name);
}

// The item's Accessible.name as QML set it.
inline QString accessibleName(QQuickItem *item) {
    if (!item) return QStringLiteral("<missing item>");
    return QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item))
        .read()
        .toString();
}

// The item's Accessible.description as QML set it.
inline QString accessibleDescription(QQuickItem *item) {
    if (!item) return QStringLiteral("<missing item>");
    return QQmlProperty(item, QStringLiteral("Accessible.description"), qmlContext(item))
        .read()
        .toString();
}

// The shown button under `root` whose text is `text` (Qt's own dialogs name none of theirs).
inline QQuickItem *findButton(QQuickItem *root, const QString &text) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->inherits("QQuickAbstractButton") && root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findButton(child, text)) return found;
    return nullptr;
}

inline bool isShown(QQuickItem *item) {
    return item && item->isVisible() && item->opacity() > 0;
}

inline void click(QQuickWindow *window, QQuickItem *item) {
    QVERIFY2(item, "no such item");
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

} // namespace quenvo::test
