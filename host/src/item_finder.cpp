#include "item_finder.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextDocument>
#include <QtQuick/private/qquickaccessibleattached_p.h>

#include <algorithm>

#include "input.h"

namespace kinlo::host {

namespace {

// What a text item shows as plain text: a rich or styled text without its markup, entities read.
QString shownText(const QQuickItem& item, const QString& text) {
    const QVariant format = item.property("textFormat");
    // The values of QQuickText::TextFormat; items without the property show their text as it is.
    enum { plain = 0, rich = 1, automatic = 2, markdown = 3, styled = 4 };
    const int kind = format.isValid() ? format.toInt() : plain;
    if (kind == plain || (kind == automatic && !Qt::mightBeRichText(text))) return text;
    QTextDocument document;
    if (kind == markdown) {
        document.setMarkdown(text);
    } else {
        document.setHtml(text);
    }
    return document.toPlainText();
}

bool matches(const QQuickItem& item, const Selector& selector, const QString& wanted) {
    switch (selector.kind) {
        case Selector::Kind::objectName: return item.objectName() == wanted;
        case Selector::Kind::accessibleName: {
            // Only items that carry Accessible properties: asking with create=false attaches nothing.
            const auto* accessible = QQuickAccessibleAttached::attachedProperties(&item);
            return accessible != nullptr && !accessible->ignored() && accessible->name() == wanted;
        }
        case Selector::Kind::containedText: {
            const QVariant text = item.property("text");
            return text.isValid() && shownText(item, text.toString()).contains(wanted);
        }
        case Selector::Kind::text: break;
    }
    const QVariant text = item.property("text");
    return text.isValid() && text.toString() == wanted;
}

// Children in the order they are drawn: by z, ties in declaration order.
QList<QQuickItem*> paintOrder(const QQuickItem& item) {
    QList<QQuickItem*> children = item.childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    return children;
}

void collect(const QQuickWindow& window, QQuickItem* item, const Selector& selector, const QString& wanted,
             QList<QQuickItem*>& out) {
    // A hidden item hides its whole subtree.
    if (!item->isVisible() || item->opacity() <= 0) return;
    if (matches(*item, selector, wanted) && !visibleRect(window, *item).isEmpty()) out.append(item);
    for (QQuickItem* child : paintOrder(*item)) collect(window, child, selector, wanted, out);
}

}  // namespace

QRectF visibleRect(const QQuickWindow& window, const QQuickItem& item) {
    QRectF rect = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    rect &= QRectF(QPointF(0, 0), QSizeF(window.size()));
    for (const QQuickItem* at = &item; at != nullptr; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0) return {};
        if (at != &item && at->clip()) rect &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    }
    return rect.isValid() ? rect : QRectF();
}

QList<QQuickItem*> findVisibleItems(const QQuickWindow& window, const Selector& selector) {
    QList<QQuickItem*> out;
    const QString wanted = QString::fromStdString(selector.value);
    collect(window, window.contentItem(), selector, wanted, out);
    return out;
}

QQuickItem* findTopmost(const QQuickWindow& window, const Selector& selector) {
    const QList<QQuickItem*> found = findVisibleItems(window, selector);
    return found.isEmpty() ? nullptr : found.last();
}

bool isSettled(const QQuickItem& item) {
    for (const QQuickItem* at = item.parentItem(); at != nullptr; at = at->parentItem()) {
        if (at->property("busy").toBool()) return false;
    }
    return true;
}

namespace {

bool anyBusy(const QQuickItem& item) {
    if (!item.isVisible()) return false;
    if (item.property("busy").toBool()) return true;
    const QList<QQuickItem*> children = item.childItems();
    return std::any_of(children.begin(), children.end(), [](const QQuickItem* child) { return anyBusy(*child); });
}

}  // namespace

bool isWindowSettled(const QQuickWindow& window) { return !anyBusy(*window.contentItem()); }

QQuickItem* topPopup(const QQuickWindow& window) {
    for (QQuickItem* layer : window.contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay")) continue;
        const QList<QQuickItem*> drawn = paintOrder(*layer);
        for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
            QQuickItem* popup = *it;
            if (popup->inherits("QQuickPopupItem") && !visibleRect(window, *popup).isEmpty()) return popup;
        }
    }
    return nullptr;
}

namespace {

void collectDialogs(const QQuickWindow& window, QQuickItem* item, QList<QQuickItem*>& out) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    const auto* accessible = QQuickAccessibleAttached::attachedProperties(item);
    if (accessible != nullptr && accessible->role() == QAccessible::Dialog && !visibleRect(window, *item).isEmpty()) {
        out.append(item);
    }
    for (QQuickItem* child : paintOrder(*item)) collectDialogs(window, child, out);
}

}  // namespace

QQuickItem* topDialog(const QQuickWindow& window) {
    // The overlay of popups is drawn above every page.
    if (QQuickItem* popup = topPopup(window)) return popup;
    QList<QQuickItem*> dialogs;
    collectDialogs(window, window.contentItem(), dialogs);
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

void tapAt(QQuickWindow& window, QPointF point) { sendGesture(window, tapGesture(point)); }

QString saveScreenshot(QQuickWindow& window, const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return QStringLiteral("cannot create the folder %1").arg(folder);
    const QImage image = window.grabWindow();
    if (image.isNull()) return QStringLiteral("the window could not be grabbed");
    if (!image.save(path)) return QStringLiteral("cannot write %1").arg(path);
    return {};
}

}  // namespace kinlo::host
