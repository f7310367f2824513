#include "item_finder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "fake_module.h"

namespace kinlo::host {
namespace {

using testing::ensureApp;

// A 390 x 844 window made of `body` (QML items), shown and drawn once.
class Scene {
public:
    explicit Scene(const QString& body) {
        ensureApp();
        _engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(_engine.get());
        component.setData(
            QStringLiteral("import QtQuick\nimport QtQuick.Controls\nWindow { width: 390; height: 844; visible: true\n%1\n}\n").arg(body).toUtf8(),
            QUrl(QStringLiteral("scene.qml")));
        _root.reset(component.create());
        window = qobject_cast<QQuickWindow*>(_root.get());
        if (window == nullptr) throw std::runtime_error(component.errorString().toStdString());
        if (!QTest::qWaitForWindowExposed(window)) throw std::runtime_error("the window was never exposed");
    }

    QString foundName(const Selector& selector) const {
        QQuickItem* item = findTopmost(*window, selector);
        return item == nullptr ? QString() : item->objectName();
    }

    QQuickWindow* window = nullptr;

private:
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QObject> _root;
};

struct FindCase {
    std::string label;
    QString body;
    Selector selector;
    QString expectedName;  // empty: nothing is found
};

class FindTopmost : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTopmost, FindsOnlyWhatAUserSees) {
    const Scene scene(GetParam().body);
    EXPECT_EQ(scene.foundName(GetParam().selector), GetParam().expectedName);
}

Selector text(std::string value) { return {Selector::Kind::text, std::move(value)}; }
Selector name(std::string value) { return {Selector::Kind::objectName, std::move(value)}; }
Selector a11y(std::string value) { return {Selector::Kind::accessibleName, std::move(value)}; }
Selector contains(std::string value) { return {Selector::Kind::containedText, std::move(value)}; }

INSTANTIATE_TEST_SUITE_P(
    Scenes, FindTopmost,
    ::testing::Values(
        FindCase{"PlainText", "Text { objectName: 'a'; text: 'Hello' }", text("Hello"), "a"},
        FindCase{"TextMustMatchWhole", "Text { objectName: 'a'; text: 'Hello there' }", text("Hello"), ""},
        FindCase{"MultiLineText", "Text { objectName: 'a'; text: 'Movement\\nHealth Dashboard' }",
                 text("Movement\nHealth Dashboard"), "a"},
        FindCase{"ByObjectName", "Rectangle { objectName: 'box'; width: 10; height: 10 }", name("box"), "box"},
        FindCase{"HiddenParent", "Item { visible: false; width: 50; height: 50; Text { objectName: 'a'; text: 'X' } }",
                 text("X"), ""},
        FindCase{"TransparentParent",
                 "Item { opacity: 0; width: 50; height: 50; Text { objectName: 'a'; text: 'X' } }", text("X"), ""},
        FindCase{"OutsideTheWindow", "Text { objectName: 'a'; x: 400; text: 'X' }", text("X"), ""},
        FindCase{"ZeroSize", "Rectangle { objectName: 'box'; width: 0; height: 10 }", name("box"), ""},
        FindCase{"ScrolledOutOfAClippingList",
                 "Flickable { width: 390; height: 100; clip: true; contentHeight: 1000\n"
                 "  Text { objectName: 'far'; y: 500; text: 'X' } }",
                 text("X"), ""},
        FindCase{"PartlyInsideAClippingList",
                 "Flickable { width: 390; height: 100; clip: true; contentHeight: 1000\n"
                 "  Text { objectName: 'edge'; y: 90; text: 'X'; font.pixelSize: 30 } }",
                 text("X"), "edge"},
        FindCase{"TopmostByZ",
                 "Text { objectName: 'above'; z: 1; text: 'X' }\nText { objectName: 'below'; text: 'X' }", text("X"),
                 "above"},
        FindCase{"LaterSiblingIsOnTop", "Text { objectName: 'first'; text: 'X' }\nText { objectName: 'second'; text: 'X' }",
                 text("X"), "second"},
        FindCase{"VisibleOneAmongHidden",
                 "Text { objectName: 'shown'; text: 'X' }\nText { objectName: 'hidden'; visible: false; text: 'X' }",
                 text("X"), "shown"},
        FindCase{"ByAccessibleName",
                 "Item { objectName: 'close'; width: 40; height: 40; Accessible.role: Accessible.Button\n"
                 "  Accessible.name: 'Close' }",
                 a11y("Close"), "close"},
        FindCase{"AccessibleNameMustMatchWhole",
                 "Item { objectName: 'a'; width: 40; height: 40; Accessible.name: 'Close dialog' }", a11y("Close"),
                 ""},
        FindCase{"AccessibleNameOfAHiddenItem",
                 "Item { visible: false; width: 40; height: 40\n"
                 "  Item { objectName: 'a'; width: 40; height: 40; Accessible.name: 'Close' } }",
                 a11y("Close"), ""},
        FindCase{"AccessibleNameOfAnIgnoredItem",
                 "Item { objectName: 'a'; width: 40; height: 40; Accessible.name: 'Close'; Accessible.ignored: true }",
                 a11y("Close"), ""},
        // An accessible name is not a text, nor the other way round.
        FindCase{"TextIsNotFoundAsAnAccessibleName",
                 "Text { objectName: 'a'; text: 'Back'; Accessible.name: 'Go back' }", a11y("Back"), ""},
        FindCase{"AccessibleNameIsNotFoundAsAText",
                 "Text { objectName: 'a'; text: 'Back'; Accessible.name: 'Go back' }", text("Go back"), ""},
        // A part of what a text shows, its markup left out.
        FindCase{"ContainedInAPlainText", "Text { objectName: 'a'; text: 'Bend your Left knee' }", contains("Left"),
                 "a"},
        FindCase{"ContainedInAStyledText",
                 "Text { objectName: 'a'; textFormat: Text.StyledText\n"
                 "  text: '<font color=\"#000000\">Bend your </font><font color=\"#3e66b9\">Left</font>"
                 "<font color=\"#000000\"> Side &amp; hold</font>' }",
                 contains("your Left Side & hold"), "a"},
        FindCase{"ContainedInARichText",
                 "Text { objectName: 'a'; textFormat: Text.RichText; text: '<b>Right</b> Side' }", contains("Right Side"),
                 "a"},
        FindCase{"ContainedInAnAutoDetectedRichText", "Text { objectName: 'a'; text: '<i>Right</i> Side' }",
                 contains("Right Side"), "a"},
        FindCase{"MarkupIsNotText",
                 "Text { objectName: 'a'; textFormat: Text.StyledText; text: '<font color=\"red\">Left</font>' }",
                 contains("color"), ""},
        FindCase{"APlainTextKeepsItsAngleBrackets",
                 "Text { objectName: 'a'; textFormat: Text.PlainText; text: 'a <b> c' }", contains("<b>"), "a"},
        FindCase{"ContainedIsCaseSensitive", "Text { objectName: 'a'; text: 'Left Side' }", contains("left"), ""},
        FindCase{"ContainedInAHiddenText",
                 "Item { visible: false; width: 50; height: 50; Text { objectName: 'a'; text: 'Left Side' } }",
                 contains("Left"), ""},
        FindCase{"ContainedTopmost",
                 "Text { objectName: 'above'; z: 1; text: 'Left Side' }\nText { objectName: 'below'; text: 'Left' }",
                 contains("Left"), "above"},
        FindCase{"TopmostAccessibleName",
                 "Item { objectName: 'above'; z: 1; width: 40; height: 40; Accessible.name: 'Close' }\n"
                 "Item { objectName: 'below'; width: 40; height: 40; Accessible.name: 'Close' }",
                 a11y("Close"), "above"}),
    [](const auto& info) { return info.param.label; });

TEST(VisibleRect, IsCutByTheWindowAndClippingAncestors) {
    const Scene scene(
        "Item { objectName: 'clip'; x: 10; y: 10; width: 100; height: 40; clip: true\n"
        "  Rectangle { objectName: 'wide'; x: 50; width: 500; height: 20 } }\n"
        "Rectangle { objectName: 'edge'; x: 370; y: 830; width: 40; height: 40 }");
    EXPECT_EQ(visibleRect(*scene.window, *findTopmost(*scene.window, name("wide"))), QRectF(60, 10, 50, 20));
    EXPECT_EQ(visibleRect(*scene.window, *findTopmost(*scene.window, name("edge"))), QRectF(370, 830, 20, 14));
}

TEST(TopPopup, IsTheOpenPopupDrawnOnTop) {
    const Scene scene(
        "Popup { id: first; x: 20; y: 20; width: 100; height: 100 }\n"
        "Popup { id: second; x: 40; y: 300; width: 300; height: 200 }\n"
        "Popup { x: 40; y: 600; width: 300; height: 100 }\n"
        "Component.onCompleted: { first.open(); second.open() }");
    QQuickItem* popup = topPopup(*scene.window);
    ASSERT_NE(popup, nullptr);
    // The last one opened; its item carries the popup's geometry.
    EXPECT_EQ(visibleRect(*scene.window, *popup), QRectF(40, 300, 300, 200));
}

TEST(TopPopup, IsNullWithoutAnOpenPopup) {
    const Scene scene("Popup { width: 100; height: 100 }\nRectangle { width: 50; height: 50 }");
    EXPECT_EQ(topPopup(*scene.window), nullptr);
}

TEST(TapAt, ClicksTheItemAtThatPoint) {
    const Scene scene(
        "property int taps: 0\n"
        "Rectangle { objectName: 'button'; x: 100; y: 100; width: 80; height: 40\n"
        "  MouseArea { anchors.fill: parent; onClicked: taps += 1 } }");
    QQuickItem* button = findTopmost(*scene.window, name("button"));
    ASSERT_NE(button, nullptr);
    tapAt(*scene.window, visibleRect(*scene.window, *button).center());
    tapAt(*scene.window, QPointF(10, 10));
    EXPECT_EQ(scene.window->property("taps").toInt(), 1);
}

}  // namespace
}  // namespace kinlo::host
