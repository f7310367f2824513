#include "kinlo_view_testing/ui/view_harness.h"

#include "kinlo_components/theme/ui/kinlo_images.h"

#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <QtQml/qqml.h>

#include "kinlo_view_testing/ui/test_module.h"
#include "kinlo_components/theme/ui/theme_model.h"

#ifndef KINLO_SCREENSHOT_DIR
#define KINLO_SCREENSHOT_DIR "screenshots"
#endif
#ifndef KINLO_FONT_DIR
#define KINLO_FONT_DIR ""
#endif

namespace kinlo::testing {

namespace {

void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& match, QList<QQuickItem*>& out,
             bool firstOnly) {
    if (item == nullptr || (firstOnly && !out.isEmpty())) return;
    if (match(item)) {
        out.append(item);
        if (firstOnly) return;
    }
    for (QQuickItem* child : item->childItems()) collect(child, match, out, firstOnly);
}

bool effectivelyVisible(const QQuickItem* item) {
    for (const QQuickItem* it = item; it != nullptr; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0) return false;
    }
    return true;
}

}  // namespace

QStringList failureTextParts(const QString& body, int status, const QStringList& more) {
    QStringList parts{body, QStringLiteral("returned"), QStringLiteral("Exception")};
    if (status != 0) parts << QStringLiteral("status %1").arg(status);
    return parts + more;
}

QVariant property(const QObject* item, const char* name) { return item ? item->property(name) : QVariant(); }

void ViewHarness::ensureApp() {
    if (QGuiApplication::instance() != nullptr) return;
    // Rendering goes through Mesa's OpenGL, never the software scene graph: video needs a GPU renderer.
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    static int argc = 1;
    static char name[] = "kinlo_view_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the process, as tests share it
    const QByteArray fontDir = qgetenv("KINLO_FONT_DIR");
    loadKinloFonts(fontDir.isEmpty() ? QStringLiteral(KINLO_FONT_DIR) : QString::fromLocal8Bit(fontDir));
}

ViewHarness::ViewHarness(TestModule& module) : _module(&module) {
    ensureApp();
    _view = std::make_unique<QQuickView>();
    module.provideTo(*_view->engine());
    installKinloImages(*_view->engine());
    _view->setResizeMode(QQuickView::SizeRootObjectToView);
    _view->resize(390, 844);
    _view->setColor(Qt::white);
}

ViewHarness::~ViewHarness() = default;

bool ViewHarness::loadQml(const QString& qml) {
    _errors.clear();
    QQmlComponent component(_view->engine());
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/kinlo_view_test/Test.qml")));
    if (component.isLoading()) waitFor([&] { return !component.isLoading(); });
    if (component.isError()) {
        _errors = component.errorString();
        return false;
    }
    QObject* object = component.create(_view->engine()->rootContext());
    if (object == nullptr) {
        _errors = component.errorString();
        return false;
    }
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
        _errors = QStringLiteral("the document's root is not an Item");
        delete object;
        return false;
    }
    _view->setContent(QUrl(), nullptr, item);
    _view->show();
    if (!QTest::qWaitForWindowExposed(_view.get())) {
        _errors = QStringLiteral("the window was never exposed");
        return false;
    }
    return waitForFrame();
}

bool ViewHarness::loadComponent(const QString& typeName, const QString& body) {
    return loadQml(QStringLiteral("import QtQuick\nimport Kinlo\n%1 {\n%2\n}\n").arg(typeName, body));
}

QQuickItem* ViewHarness::root() const { return _view->rootObject(); }

QQuickItem* ViewHarness::findByObjectName(const QString& name) const {
    const QList<QQuickItem*> found = findAllByObjectName(name);
    return found.isEmpty() ? nullptr : found.first();
}

QList<QQuickItem*> ViewHarness::findAllByObjectName(const QString& name) const {
    QList<QQuickItem*> out;
    collect(_view->contentItem(), [&](QQuickItem* item) { return item->objectName() == name; }, out, false);
    return out;
}

QQuickItem* ViewHarness::findByText(const QString& text) const {
    QList<QQuickItem*> out;
    collect(
        _view->contentItem(),
        [&](QQuickItem* item) {
            const QVariant value = item->property("text");
            return value.isValid() && value.toString() == text && effectivelyVisible(item);
        },
        out, true);
    return out.isEmpty() ? nullptr : out.first();
}

QStringList ViewHarness::visibleTextsContaining(const QStringList& parts) const {
    QList<QQuickItem*> out;
    collect(
        _view->contentItem(),
        [&](QQuickItem* item) {
            const QVariant value = item->property("text");
            if (!value.isValid() || !effectivelyVisible(item)) return false;
            const QString text = value.toString();
            return std::any_of(parts.begin(), parts.end(),
                               [&](const QString& part) { return !part.isEmpty() && text.contains(part); });
        },
        out, false);
    QStringList texts;
    for (const QQuickItem* item : out) texts << item->property("text").toString();
    return texts;
}

QList<QQuickItem*> ViewHarness::findAllByType(const QString& typeName) const {
    QList<QQuickItem*> out;
    collect(
        _view->contentItem(),
        [&](QQuickItem* item) {
            return QString::fromLatin1(item->metaObject()->className()).startsWith(typeName);
        },
        out, false);
    return out;
}

bool ViewHarness::tap(QQuickItem* item, QPointF offset) {
    if (item == nullptr || !effectivelyVisible(item)) return false;
    const QPointF local = offset.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : offset;
    const QPointF scene = item->mapToScene(local);
    if (!QRectF(QPointF(0, 0), _view->size()).contains(scene)) return false;
    QTest::mouseClick(_view.get(), Qt::LeftButton, Qt::NoModifier, scene.toPoint());
    return true;
}

bool ViewHarness::doubleTap(QQuickItem* item) {
    if (item == nullptr || !effectivelyVisible(item)) return false;
    const QPointF scene = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (!QRectF(QPointF(0, 0), _view->size()).contains(scene)) return false;
    QTest::mouseDClick(_view.get(), Qt::LeftButton, Qt::NoModifier, scene.toPoint());
    return true;
}

void ViewHarness::drag(QPointF from, QPointF to, int steps) {
    QTest::mousePress(_view.get(), Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + (to - from) * (double(i) / steps);
        QTest::mouseMove(_view.get(), at.toPoint());
    }
    QTest::mouseRelease(_view.get(), Qt::LeftButton, Qt::NoModifier, to.toPoint());
}

bool ViewHarness::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    if (condition()) return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return condition();
}

bool ViewHarness::waitForFrame() {
    // frameSwapped arrives queued from the render thread, possibly after we stop waiting: the flag is
    // shared so a late call finds it alive.
    auto swapped = std::make_shared<bool>(false);
    QObject::connect(
        _view.get(), &QQuickWindow::frameSwapped, _view.get(), [swapped] { *swapped = true; },
        Qt::SingleShotConnection);
    _view->update();
    return waitFor([&] { return *swapped; });
}

QString ViewHarness::screenshot(const QString& name) {
    waitForFrame();
    const QByteArray fromEnv = qgetenv("KINLO_SCREENSHOT_DIR");
    const QString dir = fromEnv.isEmpty() ? QStringLiteral(KINLO_SCREENSHOT_DIR) : QString::fromLocal8Bit(fromEnv);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return {};
    const QImage image = _view->grabWindow();
    return !image.isNull() && image.save(path) ? path : QString();
}

}  // namespace kinlo::testing
