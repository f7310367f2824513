#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

class QQmlComponent;
class QQuickItem;
class QQuickView;

namespace kinlo::testing {

class TestModule;

// Loads QML into a 390 x 844 window under a real GPU renderer, finds items, taps them, waits on the
// event loop and saves screenshots. One harness per test; it needs a QGuiApplication (see ensureApp).
class ViewHarness {
public:
    // Views see `module`'s navigator and theme; it must outlive the harness.
    explicit ViewHarness(TestModule& module);
    ~ViewHarness();
    ViewHarness(const ViewHarness&) = delete;
    ViewHarness& operator=(const ViewHarness&) = delete;

    // Creates the process's QGuiApplication once, if nobody has. Fonts from KINLO_FONT_DIR are loaded.
    static void ensureApp();
    TestModule& module() { return *_module; }

    // `qml` is a whole QML document ("import Kinlo\nErrorScreen {}"). False with errors() on failure.
    bool loadQml(const QString& qml);
    // Shorthand for a single type of module Kinlo, stretched over the window.
    bool loadComponent(const QString& typeName, const QString& body = {});
    QString errors() const { return _errors; }

    QQuickView& view() { return *_view; }
    QQuickItem* root() const;

    // The first item, depth first, with that objectName (visible or not); null when none.
    QQuickItem* findByObjectName(const QString& name) const;
    QList<QQuickItem*> findAllByObjectName(const QString& name) const;
    // The first visible item whose `text` property is exactly `text`; null when none.
    QQuickItem* findByText(const QString& text) const;
    // The visible texts that hold any of `parts` (empty parts are skipped), for a check that a text is
    // never shown, not even inside a longer one; empty when none does.
    QStringList visibleTextsContaining(const QStringList& parts) const;
    // Every item of a QML type (its meta-object class name begins with `typeName`, e.g. "DropShadow").
    QList<QQuickItem*> findAllByType(const QString& typeName) const;

    // Synthesised left click at the item's centre (or at `offset` inside it). False when the item is
    // missing, hidden or outside the window.
    bool tap(QQuickItem* item, QPointF offset = QPointF(-1, -1));
    bool tapText(const QString& text) { return tap(findByText(text)); }
    // Two clicks at the item's centre, the second one a double click. False as for tap.
    bool doubleTap(QQuickItem* item);
    bool tapObject(const QString& name) { return tap(findByObjectName(name)); }
    // Press, move in steps and release: a drag from `from` to `to` in window coordinates.
    void drag(QPointF from, QPointF to, int steps = 8);

    // Runs the event loop until `condition` holds or `timeout` passes; returns the final condition.
    bool waitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // Lets pending work run: waits until one more frame has been drawn.
    bool waitForFrame();

    // Saves the window to <screenshot dir>/<name>.png (name may hold sub-folders); returns the path
    // or an empty string on failure. The folder is $KINLO_SCREENSHOT_DIR or the build's screenshots/.
    QString screenshot(const QString& name);

private:
    TestModule* _module;
    std::unique_ptr<QQuickView> _view;
    QString _errors;
};

// What a failure's text is made of, none of which an error screen may show: the response body, the
// words the error texts are written with ("returned", "Exception"), the status as they give it
// ("status 500"; none for 0) and `more`.
QStringList failureTextParts(const QString& body, int status, const QStringList& more = {});

// The QObject property `name` of `item` (invalid QVariant when the item is null).
QVariant property(const QObject* item, const char* name);

}  // namespace kinlo::testing
