// Linked into the sanitized C host only, which cannot see the module's window itself: once a drawn
// frame holds a visible text item reading KINLO_REPORT_SHOWN_TEXT, writes "shown: <text>" (newlines
// as \n) to stderr, once. It only reads the window; the host still talks to the module through the
// C API alone.
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>

namespace {

bool showsText(QQuickItem* item, const QString& text) {
    if (item == nullptr || !item->isVisible() || item->opacity() <= 0) return false;
    if (item->property("text").toString() == text) return true;
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        if (showsText(child, text)) return true;
    }
    return false;
}

class ShownTextReporter : public QObject {
public:
    explicit ShownTextReporter(QString text) : _text(std::move(text)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || _window != nullptr) return false;
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (window == nullptr) return false;
        _window = window;
        // Queued from the render thread: what the items hold now is what that frame showed, or newer.
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            if (_reported || _window == nullptr || !showsText(_window->contentItem(), _text)) return;
            _reported = true;
            std::fprintf(stderr, "shown: %s\n", qPrintable(QString(_text).replace('\n', QStringLiteral("\\n"))));
        });
        return false;
    }

private:
    QString _text;
    QPointer<QQuickWindow> _window;
    bool _reported = false;
};

// From QCoreApplication's constructor: the module creates the application for this host.
void watchWindows() {
    const char* text = std::getenv("KINLO_REPORT_SHOWN_TEXT");
    if (text == nullptr || *text == '\0') return;
    auto* reporter = new ShownTextReporter(QString::fromUtf8(text));
    reporter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(reporter);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watchWindows)
