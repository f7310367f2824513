/*
 * Runs the Kinlo QML widgets in a window and checks what they do and draw. The widget tests load a
 * short QML text through a shared fixture, tap, drag or type, then read back QML properties, the
 * depth of the page stack, the count of leaves or single pixels. The theme, font and panel model
 * tests work on the C++ objects directly, with no QML loaded. Results that animate or load are
 * polled until they settle, while callbacks and route results are read straight after the tap.
 * Screenshots are taken along the way, but nothing here compares them with a reference.
 */
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QStyleHints>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kinlo_components/common_widgets/ui/expansion_panel_list_model.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_view_testing/ui/animation_clock.h"
#include "kinlo_view_testing/ui/test_module.h"
#include "kinlo_components/theme/ui/theme_model.h"
#include "kinlo_view_testing/ui/view_harness.h"

// Registers the statically linked QML plugin, so that "import Kinlo" in the texts below can find
// its types. The macro declares an external symbol and therefore has to stay outside the
// namespaces that follow.
Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo {
namespace {

using testing::ViewHarness;

// Each test gets a fresh window on a module of its own: its theme is `Theme`, its page stack the
// real one (on a first page unless a test grows it).
class WidgetsView : public ::testing::Test {
protected:
    // The stack is put back to a single page before the harness is built on the module, so each
    // test counts its depth from 1.
    void SetUp() override {
        ViewHarness::ensureApp();
        _module.stack().reset(routes::directory());
        _harness = std::make_unique<ViewHarness>(_module);
    }
    // Drops the window and its QML objects while the module they were built on is still alive.
    void TearDown() override { _harness.reset(); }

    // A second page over the first, or only the first.
    void setCanGoBack(bool canGoBack) {
        // Does nothing when a second page is already there, so the depth is 2 after a call with
        // true from the first page, however often it is repeated.
        if (canGoBack && !_module.stack().canGoBack()) _module.stack().push(routes::healthScore());
        // Pops down to the first page and leaves that one in place; on a stack of one page nothing
        // changes.
        if (!canGoBack) _module.stack().popUntil(routes::directory().name);
    }
    std::size_t depth() { return _module.stack().entries().size(); }

    // Has to return void because it uses ASSERT_TRUE. A load that fails inside SetUp keeps the
    // test body from running; the QML errors go into the failure message.
    void load(const QString& qml) { ASSERT_TRUE(_harness->loadQml(qml)) << _harness->errors().toStdString(); }
    // An empty result means that no screenshot was made. That is recorded as a failure, but the
    // test goes on.
    void shot(const QString& name) { EXPECT_FALSE(_harness->screenshot("widgets/" + name).isEmpty()); }
    ViewHarness& ui() { return *_harness; }

    testing::TestModule _module;
    // Bound to the theme inside _module, so it must be declared after it: members are initialised
    // in the order of their declaration.
    ThemeModel& _theme = _module.theme();
    std::unique_ptr<ViewHarness> _harness;
};

// A theme on which apply() was never called. The light variant of a section colour is that colour
// with alpha 0x1A, about 10 percent. The slider's input colour stays invalid to mark that no host
// chose one, and the handle then takes the assessments colour.
TEST(ThemeModel, DefaultsAreTheModuleTheme) {
    ViewHarness::ensureApp();
    const ThemeModel theme(nullptr);
    EXPECT_EQ(theme.kinloNavy(), QColor(0x17, 0x29, 0x57));
    EXPECT_EQ(theme.prescriptionsLight(), QColor::fromRgba(0x1A38BFA7));
    EXPECT_FALSE(theme.sliderInputColor().isValid());
    EXPECT_EQ(theme.sliderTrackColor(), QColor(0xF6, 0xE0, 0xA6));
    EXPECT_EQ(theme.sliderHandleColor(), theme.assessments());
    EXPECT_EQ(theme.textColor(), QColor(0x4F, 0x4F, 0x4F));
    EXPECT_EQ(theme.displayLarge().family(), "Montserrat");
    EXPECT_EQ(theme.displayLarge().pixelSize(), 45);
    EXPECT_EQ(theme.displayLarge().weight(), QFont::ExtraBold);
    EXPECT_EQ(theme.labelSmall().pixelSize(), 10);
}

// Goes through the same builders a host's JSON passes through, with keys left out on purpose, to
// show that what is given replaces the default and what is missing falls back.
TEST(ThemeModel, HostThemeRestylesColoursAndRoles) {
    ViewHarness::ensureApp();
    ThemeModel theme(nullptr);
    QSignalSpy changed(&theme, &ThemeModel::themeChanged);
    const auto colors = nlohmann::ordered_json::parse(
        R"({"assessments": "#FF0000", "slider_input_color": "#00FF00", "hide_drop_shadow": true})");
    const auto styles =
        nlohmann::ordered_json::parse(R"({"title_large": {"font": "Montserrat", "weight": 600, "size": 20},
                                         "body_small": {"font": "Montserrat", "weight": 500}})");
    // The primary colour is passed as ARGB, so 0xFF00FF00 is opaque green. The last two arguments
    // make the app bar transparent and name its font family.
    theme.apply(buildColorTheme(&colors), buildTextTheme(&styles), Color(0xFF00FF00), true, "Custom");

    // Colours, text styles and app bar settings arrive in one apply(), and listeners are told once
    // for the whole of it. Changes are not animated here, so the new values can be read at once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(theme.assessments(), QColor(255, 0, 0));
    // Derived from the host's colour, not from the default: #FF0000 with alpha 0x1A gives
    // 0x1AFF0000.
    EXPECT_EQ(theme.assessmentsLight(), QColor::fromRgba(0x1AFF0000));
    EXPECT_EQ(theme.sliderActiveColor(), QColor(0, 255, 0));
    EXPECT_TRUE(theme.hideDropShadow());
    EXPECT_EQ(theme.primaryColor(), QColor(0, 255, 0));
    EXPECT_TRUE(theme.isAppBarTransparent());
    EXPECT_EQ(theme.appBarFontFamily(), "Custom");
    EXPECT_EQ(theme.titleLarge().pixelSize(), 20);
    EXPECT_EQ(theme.titleLarge().weight(), QFont::DemiBold);
    // No size from the host: the role's standard size.
    EXPECT_EQ(theme.bodySmall().pixelSize(), 12);
    EXPECT_EQ(theme.bodySmall().weight(), QFont::Medium);
    // With a transparent app bar the background has alpha 0 and the foreground is the host's
    // primary colour, here green.
    EXPECT_EQ(theme.appBarBackgroundColor().alpha(), 0);
    EXPECT_EQ(theme.appBarForegroundColor(), QColor(0, 255, 0));
    EXPECT_EQ(theme.appBarTitleFont().family(), "Custom");
    EXPECT_EQ(theme.outlinedButtonBorderColor(), QColor(0, 255, 0));
}

// The module's theme moves to new colours linearly over 200 ms; fonts change at once. The animation
// runs on a clock of the test's own, so the colour at each point is exact whatever the machine's load.
TEST(ThemeModel, AnimatedChangeMovesColoursLinearlyOver200Ms) {
    ViewHarness::ensureApp();
    testing::AnimationClock clock;
    ThemeModel theme(nullptr);
    theme.setAnimatesChanges(true);
    // A copy, because the theme's own primary colour moves away from it as soon as the clock
    // advances.
    const QColor before = theme.primaryColor();
    ASSERT_EQ(before, QColor(0x3E, 0x66, 0xB9));
    const QColor after(0xFF, 0x00, 0x00);
    const auto styles = nlohmann::ordered_json::parse(R"({"title_large": {"font": "Montserrat", "size": 30}})");
    theme.apply(ColorTheme{}, buildTextTheme(&styles), Color(0xFFFF0000));
    // Right after apply() the animation stands at its start: the colour is still the old one,
    // while the font size is already 30.
    EXPECT_EQ(theme.primaryColor(), before);
    EXPECT_EQ(theme.titleLarge().pixelSize(), 30);

    // The expected channel is the straight line between the two colours. A quarter of the way, red
    // is 62 + (255 - 62) * 0.25 = 110.25, green 102 - 25.5 = 76.5 and blue 185 - 46.25 = 138.75. A
    // colour read back has whole channels, hence the tolerance of 1.
    const auto expectPartWay = [&](double part) {
        const QColor now = theme.primaryColor();
        const auto between = [&](int from, int to) { return from + (to - from) * part; };
        EXPECT_NEAR(now.red(), between(before.red(), after.red()), 1) << part;
        EXPECT_NEAR(now.green(), between(before.green(), after.green()), 1) << part;
        EXPECT_NEAR(now.blue(), between(before.blue(), after.blue()), 1) << part;
    };
    ASSERT_TRUE(clock.advance(std::chrono::milliseconds(50))) << "the colour change is not animated";
    expectPartWay(0.25);
    ASSERT_TRUE(clock.advance(std::chrono::milliseconds(50)));
    expectPartWay(0.5);
    // 50 + 50 + 90 = 190 ms of the 200, so 0.95 of the way. This catches a curve that eases out
    // near the end, which the halfway point alone would miss.
    ASSERT_TRUE(clock.advance(std::chrono::milliseconds(90)));
    expectPartWay(0.95);
    // The last 10 ms complete the 200. The end colour must then be exact, with no tolerance left
    // over from rounding on the way.
    clock.advance(std::chrono::milliseconds(10));
    EXPECT_EQ(theme.primaryColor(), after);
}

// One setting of the shadow and what boxShadow() must make of it. A hidden shadow loses its offset
// and radius as well as its visibility, while a blur of zero or less keeps the shadow visible with
// its offset and a radius of 0.
struct ShadowCase {
    std::string name;
    bool hidden;
    double blur;
    bool visible;
    double offsetY;
    double radius;
};

class ThemeShadow : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(ThemeShadow, FollowsTheDropShadowRule) {
    ViewHarness::ensureApp();
    const ThemeModel theme(nullptr);
    const ShadowCase& c = GetParam();
    const QVariantMap shadow = theme.boxShadow(QColor::fromRgba(0x29000000), 2, 3, c.blur, c.hidden);
    EXPECT_EQ(shadow["visible"].toBool(), c.visible);
    EXPECT_EQ(shadow["offsetY"].toDouble(), c.offsetY);
    EXPECT_EQ(shadow["radius"].toDouble(), c.radius);
    // The sample count follows from the radius: 13 gives 27, and a radius of 0 still gives 1.
    EXPECT_EQ(shadow["samples"].toInt(), int(2 * c.radius + 1));
}

// The last argument turns each case's name into the test's name, so names must be unique and made
// of letters, digits and underscores. The other suites here that name their cases this way have
// the same limit.
INSTANTIATE_TEST_SUITE_P(Rule, ThemeShadow,
                         ::testing::Values(ShadowCase{"Shown", false, 6, true, 3, 13},
                                           ShadowCase{"Hidden", true, 6, false, 0, 0},
                                           ShadowCase{"NoBlur", false, 0, true, 3, 0},
                                           ShadowCase{"NegativeBlurIsNone", false, -4, true, 3, 0}),
                         [](const auto& info) { return info.param.name; });

// The name may come with or without the "assets/" prefix, and both forms lead to the same
// resource, so the prefix is not doubled. A name that is already a full web address passes through
// unchanged.
TEST(ThemeModel, AssetNamesBecomeResourceUrls) {
    ViewHarness::ensureApp();
    const ThemeModel theme(nullptr);
    EXPECT_EQ(theme.asset("assets/icon_close.svg"), QUrl("qrc:/kinlo/assets/icon_close.svg"));
    EXPECT_EQ(theme.asset("icon_close.svg"), QUrl("qrc:/kinlo/assets/icon_close.svg"));
    EXPECT_EQ(theme.asset("https://example.test/a.png"), QUrl("https://example.test/a.png"));
}

// A folder that does not exist counts as zero fonts loaded; it is not an error that stops the
// caller.
TEST(LoadKinloFonts, LoadsNothingFromAMissingFolder) {
    ViewHarness::ensureApp();
    EXPECT_EQ(loadKinloFonts("/nonexistent/fonts"), 0);
}

// A folder of its own with a copy of each of the package's nine font files.
class KinloFontsFolder : public ::testing::Test {
protected:
    // Works on copies because the test deletes files from its folder. The count of nine is
    // asserted first, since the expected numbers of registered and pending fonts are all parts of
    // nine.
    void SetUp() override {
        ViewHarness::ensureApp();
        ASSERT_TRUE(_dir.isValid());
        const QDir fonts(QStringLiteral(KINLO_TEST_FONT_DIR));
        const QStringList files = fonts.entryList({QStringLiteral("Montserrat_*.ttf")}, QDir::Files);
        ASSERT_EQ(files.size(), 9) << "fonts missing in " KINLO_TEST_FONT_DIR;
        for (const QString& file : files) ASSERT_TRUE(QFile::copy(fonts.filePath(file), path(file)));
    }
    // Application fonts belong to the whole process, so those registered here would otherwise
    // still be there in the tests that run later. The font loader put their ids into _ids.
    void TearDown() override {
        for (const int id : _ids) QFontDatabase::removeApplicationFont(id);
    }
    QString path(const QString& file) const { return QDir(_dir.path()).filePath(file); }

    QTemporaryDir _dir;
    QList<int> _ids;
};

// The theme's weights are registered before the first frame, a host's new weight before its roles
// change; the rest come later, each file once. Removing the files that must be registered by then
// shows which ones were: the rest can only still load if none of those was left for later.
TEST_F(KinloFontsFolder, RegistersTheThemesWeightsFirstAndTheRestLaterEachOnce) {
    // The loader is handed a pointer to _ids and adds one id for each file it registers, so the
    // size of the list shows how many are registered at any point.
    KinloFonts fonts(_dir.path(), &_ids);
    ThemeModel theme(nullptr);
    theme.setFonts(&fonts);
    // The default roles are drawn in 400 (body, title medium), 700 and 800 (display large).
    EXPECT_EQ(_ids.size(), 3);
    // Nine files less the three weights in use.
    EXPECT_EQ(fonts.pending(), 6);

    TextTheme text = defaultTextTheme();
    // 600 is the one weight the default roles do not use, so this theme needs exactly one more
    // file, and the count goes from 3 to 4.
    text.titleLarge.weight = 600;
    theme.apply(ColorTheme{}, text);
    EXPECT_EQ(_ids.size(), 4);
    // The same theme again needs no new weight; a file registered twice would make the count 5.
    theme.apply(ColorTheme{}, text);
    EXPECT_EQ(_ids.size(), 4);

    for (const char* registered : {"Montserrat_400Regular.ttf", "Montserrat_600SemiBold.ttf", "Montserrat_700Bold.ttf",
                                   "Montserrat_800ExtraBold.ttf"}) {
        ASSERT_TRUE(QFile::remove(path(QString::fromLatin1(registered)))) << registered;
    }
    // Nine files less the four already registered leaves five. The four deleted files cannot be
    // opened any more, so a loader that had put one of them off would come out short here.
    EXPECT_EQ(fonts.loadRest(), 5);
    EXPECT_EQ(_ids.size(), 9);
    EXPECT_EQ(fonts.pending(), 0);
    // Nothing is pending now, so a second call finds nothing to do and the ids stay at nine.
    EXPECT_EQ(fonts.loadRest(), 0);
}

// depthAfter is 1 in both cases, for different reasons: from two pages one is popped, and from the
// first page none is. The number of leaves tells the two apart.
struct GoBackCase {
    std::string name;
    bool canGoBack;
    std::size_t depthAfter;
    int leaves;
};

class ErrorScreenGoBack : public WidgetsView, public ::testing::WithParamInterface<GoBackCase> {};

// On the first page there is nothing to close: "GO BACK" leaves the module, as the back button does.
TEST_P(ErrorScreenGoBack, ClosesThePageOrLeavesFromTheFirst) {
    const GoBackCase& c = GetParam();
    // The stack is arranged before the screen is loaded, so the screen sees the same stack when it
    // is built and when it is tapped.
    setCanGoBack(c.canGoBack);
    load("import Kinlo\nErrorScreen {}");
    ASSERT_NE(ui().findByText("Something went wrong."), nullptr);
    shot("error_screen");

    ASSERT_TRUE(ui().tapText("GO BACK"));
    EXPECT_EQ(depth(), c.depthAfter);
    EXPECT_EQ(_module.leaves(), c.leaves);
}

INSTANTIATE_TEST_SUITE_P(Stack, ErrorScreenGoBack,
                         ::testing::Values(GoBackCase{"LaterPageCloses", true, 1, 0},
                                           GoBackCase{"FirstPageLeavesTheModule", false, 1, 1}),
                         [](const auto& info) { return info.param.name; });

// Holds the stack's state at two moments, when the button is built and when it is tapped. The
// cases where the two differ show which of them the button goes by.
struct BackButtonCase {
    std::string name;
    bool canGoBackWhenBuilt;
    bool canGoBackWhenTapped;
    std::size_t pops;
    int exits;
};

class CustomBackButtonTap : public WidgetsView, public ::testing::WithParamInterface<BackButtonCase> {};

TEST_P(CustomBackButtonTap, GoesBackOrLeavesAsDecidedWhenBuilt) {
    const BackButtonCase& c = GetParam();
    setCanGoBack(c.canGoBackWhenBuilt);
    load("import QtQuick\nimport Kinlo\nItem { CustomBackButton { x: 24; y: 48 } }");
    // Changes the stack under a button that already exists. Without this step a button that looked
    // at the stack only when tapped would pass as well.
    setCanGoBack(c.canGoBackWhenTapped);

    // Read after the second change of the stack, so that the difference counts the tap's pops
    // alone. For a stack grown after the build it is 2 before and 2 after: no pop, one leave.
    const std::size_t before = depth();
    ASSERT_TRUE(ui().tapObject("customBackButton"));
    EXPECT_EQ(before - depth(), c.pops);
    EXPECT_EQ(_module.leaves(), c.exits);
}

INSTANTIATE_TEST_SUITE_P(Stack, CustomBackButtonTap,
                         ::testing::Values(BackButtonCase{"FirstPageLeavesTheModule", false, false, 0, 1},
                                           BackButtonCase{"LaterPageGoesBack", true, true, 1, 0},
                                           BackButtonCase{"StackGrownAfterBuildStillLeaves", false, true, 0, 1},
                                           // Built to go back, it finds only the first page when tapped: it neither pops that page nor leaves.
                                           BackButtonCase{"StackShrunkAfterBuildNeitherPopsNorLeaves", true, false, 0, 0}),
                         [](const auto& info) { return info.param.name; });

// Both buttons can be tapped in one test because the test module counts a leave and keeps running.
// The total of 2 shows that each of them asked once.
TEST_F(WidgetsView, CloseButtonsLeaveTheModule) {
    load("import QtQuick\nimport Kinlo\nRectangle { color: Theme.assessments\n"
         "  CustomCloseButton { x: 24; y: 48 }\n  CloseSdkButton { x: 300; y: 40 } }");
    ASSERT_TRUE(ui().tapObject("customCloseButton"));
    ASSERT_TRUE(ui().tapObject("closeSdkButton"));
    EXPECT_EQ(_module.leaves(), 2);
    shot("close_buttons");
}

// An empty address is a case of its own, apart from a failed load: the "No image found" label
// stands on its beige background, and no image element is created that could start a fetch.
TEST_F(WidgetsView, CachedImageWithoutUrlShowsTheEmptyImageAndFetchesNothing) {
    load("import QtQuick\nimport Kinlo\nItem { CachedImage { x: 20; y: 20; width: 200; height: 150; imageUrl: \"\" } }");
    QQuickItem* label = ui().findByText("No image found");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentItem()->property("color").value<QColor>(), QColor(0xF9, 0xF7, 0xF4));
    EXPECT_EQ(ui().findByObjectName("cachedImage"), nullptr);
    shot("cached_image_empty");
}

// The address is a local file that does not exist, so the failure needs no network. The result may
// come after the load returns, so the test waits, and it checks that the mark exists before asking
// whether it is visible.
TEST_F(WidgetsView, CachedImageThatFailsShowsTheErrorMark) {
    load("import QtQuick\nimport Kinlo\nItem { CachedImage { x: 20; y: 20; width: 200; height: 150;"
         " imageUrl: \"file:///nonexistent/kinlo.png\" } }");
    ASSERT_TRUE(ui().waitFor([&] {
        QQuickItem* error = ui().findByObjectName("cachedImageError");
        return error && error->isVisible();
    }));
    EXPECT_EQ(ui().findByText("No image found"), nullptr);
}

// Three tiles of a list; taps go to the tiles' headers.
class ExpandedTileListView : public WidgetsView {
protected:
    // The base SetUp has to run first, because load() uses the harness it creates.
    void SetUp() override {
        WidgetsView::SetUp();
        load(R"(import QtQuick
import Kinlo
ExpandedTileList {
    itemCount: 3
    itemBuilder: Component {
        ExpandedTile {
            id: tile
            title: Component { KinloText { text: "Tile " + tile.index; textRole: Theme.titleLarge } }
            content: Component { KinloText { text: "Content of tile " + tile.index } }
        }
    }
})");
    }
    void tapTile(int index) {
        ASSERT_TRUE(ui().tapText(QStringLiteral("Tile %1").arg(index))) << "tile " << index;
    }
    // True once the tiles in the list show their content and all the others do not. Comparing each
    // of the three tiles means that a second tile left open fails as well. An empty list asks for
    // everything to be closed, and false means the state did not come about in time.
    bool onlyOpen(std::vector<int> open) {
        return ui().waitFor([&] {
            for (int i = 0; i < 3; ++i) {
                const bool shown = ui().findByText(QStringLiteral("Content of tile %1").arg(i)) != nullptr;
                const bool wanted = std::find(open.begin(), open.end(), i) != open.end();
                if (shown != wanted) return false;
            }
            return true;
        });
    }
};

TEST_F(ExpandedTileListView, OpeningATileClosesTheOneOpenBefore) {
    tapTile(0);
    EXPECT_TRUE(onlyOpen({0}));
    QQuickItem* body = ui().findByObjectName("expandedTileContent");
    // The content's text can be found before the tile has reached its full height. Waiting for the
    // height the tile reports for its open content lets the screenshot show the finished state.
    ASSERT_TRUE(ui().waitFor([&] {
        return body->height() == body->parentItem()->parentItem()->property("openContentHeight").toDouble();
    }));
    shot("expanded_tile_list_first_open");
    tapTile(2);
    EXPECT_TRUE(onlyOpen({2}));
    // A second tap on the open tile closes it and opens no other, so a list with nothing open is
    // allowed.
    tapTile(2);
    EXPECT_TRUE(onlyOpen({}));
    shot("expanded_tile_list_closed");
}

TEST_F(WidgetsView, DisabledExpandedTileIgnoresTaps) {
    load(R"(import QtQuick
import Kinlo
Item { ExpandedTile { y: 40; enabled: false
    title: Component { KinloText { text: "Locked" } }
    content: Component { KinloText { text: "Hidden body" } } } })");
    // The tap itself succeeds, since the title is on screen; it is the tile that must not react.
    // Waiting for a frame gives a wrongly opened body the chance to appear before it is looked
    // for.
    ASSERT_TRUE(ui().tapText("Locked"));
    ui().waitForFrame();
    EXPECT_EQ(ui().findByText("Hidden body"), nullptr);
}

// Four radio panels over one model; the third one's header cannot be tapped.
class ExpansionPanelListView : public WidgetsView {
protected:
    // The panel values 7 to 10 differ from the rows 0 to 3 on purpose: when a callback reports 0,
    // it can only be a row and not a value. The bodies are 60 high, which shownBodies() relies on.
    void SetUp() override {
        WidgetsView::SetUp();
        load(R"(import QtQuick
import Kinlo
Item {
  ExpansionPanelListModel { id: panels; objectName: "panelModel"; values: [7, 8, 9, 10]
    tappableHeaders: [true, true, false, true] }
  KinloExpansionPanelList {
    objectName: "panelList"
    x: 24; y: 40; width: 342
    model: panels
    delegate: KinloExpansionPanelRadio {
      id: panel
      readonly property string name: "ABCD"[index]
      header: Component { KinloText { text: "Panel " + panel.name; textRole: Theme.titleLarge } }
      body: Component { KinloText { text: "Body " + panel.name; height: 60 } }
    }
  }
})");
        _model = ui().root()->findChild<QAbstractItemModel*>("panelModel");
        ASSERT_NE(_model, nullptr);
        // Attached before any tap, so every change the taps cause is checked against the rules for
        // item models. In fatal mode a broken rule ends the program at once.
        _tester = std::make_unique<QAbstractItemModelTester>(_model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Uses the SIGNAL text form because _model is held as a QAbstractItemModel, a type that
        // does not declare this signal.
        _spy = std::make_unique<QSignalSpy>(_model, SIGNAL(expansionCallback(int, bool)));
    }
    // The recorded callbacks as (row, open) pairs, oldest first, so that a case can compare their
    // order as well as their content.
    std::vector<std::pair<int, bool>> calls() const {
        std::vector<std::pair<int, bool>> out;
        for (const QList<QVariant>& call : *_spy) out.emplace_back(call[0].toInt(), call[1].toBool());
        return out;
    }
    // The bodies on screen, by panel letter; "?" while one is still fading or changing height.
    QString shownBodies() {
        for (QQuickItem* body : ui().findAllByObjectName("panelBody")) {
            // A body at rest is either 0 high or its full 60. Any height between means that a
            // panel is still moving.
            if (body->height() != 0 && body->height() != 60) return QStringLiteral("?");
        }
        QString shown;
        for (const QChar name : QStringLiteral("ABCD")) {
            QQuickItem* body = ui().findByText(QStringLiteral("Body ") + name);
            // The text sits in an item that fades in, so a body that already has its full height
            // can still be partly transparent.
            if (body && body->parentItem()->opacity() < 1) return QStringLiteral("?");
            if (body) shown += name;
        }
        return shown;
    }
    // The gaps' heights: "before/after" for each panel, top to bottom.
    std::vector<std::pair<double, double>> gaps() {
        // The two lists are paired by position, so this relies on both being found in the same
        // top-to-bottom order. If one is shorter, the result has fewer pairs and cannot equal a
        // case's four.
        const QList<QQuickItem*> before = ui().findAllByObjectName("panelGapBefore");
        const QList<QQuickItem*> after = ui().findAllByObjectName("panelGapAfter");
        std::vector<std::pair<double, double>> out;
        for (qsizetype i = 0; i < before.size() && i < after.size(); ++i) {
            out.emplace_back(before[i]->height(), after[i]->height());
        }
        return out;
    }

    // Not owned here: it is part of the loaded QML tree and goes away with the window.
    QAbstractItemModel* _model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> _tester;
    std::unique_ptr<QSignalSpy> _spy;
};

// The callbacks use row numbers, while taps and open use the panels' letters. An empty open means
// that all panels end up closed.
struct PanelTapCase {
    std::string name;
    QString taps;  // panel letters, tapped in turn
    std::vector<std::pair<int, bool>> calls;
    QString open;
    std::vector<std::pair<double, double>> gaps;
};

class ExpansionPanelTaps : public ExpansionPanelListView, public ::testing::WithParamInterface<PanelTapCase> {};

// One panel open at most; the callback hears the panels that close before the one tapped.
TEST_P(ExpansionPanelTaps, KeepOnePanelOpenWithGapsAroundIt) {
    const PanelTapCase& c = GetParam();
    // The taps follow each other without waiting for the animations, so in "AB" the second panel
    // is tapped while the first may still be opening.
    for (const QChar name : c.taps) ASSERT_TRUE(ui().tapText(QStringLiteral("Panel ") + name)) << name.toLatin1();
    EXPECT_EQ(calls(), c.calls);
    // Bodies and gaps have to be right at the same moment. Both are compared again below, so that
    // a failure prints what was there instead of just a timeout.
    EXPECT_TRUE(ui().waitFor([&] { return shownBodies() == c.open && gaps() == c.gaps; }));
    EXPECT_EQ(shownBodies(), c.open);
    EXPECT_EQ(gaps(), c.gaps);
    shot(QStringLiteral("expansion_panel_list_") + QString::fromStdString(c.name));
}

// The open panel has a gap of 16 on each side that has a neighbour: A only after it, D only before
// it, B on both sides. For "AB" the callbacks are row 0 opens, row 0 closes, row 1 opens. In "BC"
// the tap on C, whose header is locked, gives no callback and leaves B open.
INSTANTIATE_TEST_SUITE_P(
    Taps, ExpansionPanelTaps,
    ::testing::Values(
        PanelTapCase{"FirstOpenHasAGapAfter", "A", {{0, true}}, "A", {{0, 16}, {0, 0}, {0, 0}, {0, 0}}},
        PanelTapCase{"SecondAfterFirst", "AB", {{0, true}, {0, false}, {1, true}}, "B",
                     {{0, 0}, {16, 16}, {0, 0}, {0, 0}}},
        PanelTapCase{"LastAfterFirst", "AD", {{0, true}, {0, false}, {3, true}}, "D",
                     {{0, 0}, {0, 0}, {0, 0}, {16, 0}}},
        PanelTapCase{"OpenPanelCloses", "AA", {{0, true}, {0, false}}, "", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        PanelTapCase{"HeaderThatCannotBeTappedStaysClosed", "C", {}, "", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        PanelTapCase{"HeaderThatCannotBeTappedLeavesTheOpenOne", "BC", {{1, true}}, "B",
                     {{0, 0}, {16, 16}, {0, 0}, {0, 0}}}),
    [](const auto& info) { return info.param.name; });

using PanelRole = ExpansionPanelListModel::Role;

// Which rows and roles each dataChanged named, in order.
std::vector<std::pair<int, QList<int>>> changedRows(const QSignalSpy& spy) {
    std::vector<std::pair<int, QList<int>>> out;
    for (const QList<QVariant>& call : spy) {
        const auto first = call[0].value<QModelIndex>();
        EXPECT_EQ(first, call[1].value<QModelIndex>()) << "one row per change";
        out.emplace_back(first.row(), call[2].value<QList<int>>());
    }
    return out;
}

// Views hear of exactly the rows and roles a tap or new panels change, and the model stays well formed.
TEST(ExpansionPanelListModel, ReportsTheRowsAndRolesThatChange) {
    ViewHarness::ensureApp();
    ExpansionPanelListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Each entry is a value and whether its header can be tapped. Going from no rows to three
    // changes the count, so the model resets instead of naming rows.
    model.setPanels({{10, true}, {11, true}, {12, true}});
    EXPECT_EQ(resets.count(), 1);

    // The rows are already new when the callback runs.
    std::vector<std::pair<int, bool>> calls;
    QObject::connect(&model, &ExpansionPanelListModel::expansionCallback, [&](int index, bool isExpanded) {
        // Runs inside the signal: code that listens to the callback may read the model and must
        // find the row already in its new state.
        EXPECT_EQ(model.data(model.index(index), PanelRole::IsOpenRole).toBool(), isExpanded);
        calls.emplace_back(index, isExpanded);
    });
    // The middle row gets both gaps, and all of it is reported on that row. The neighbours' own
    // data stays as it was, so no signal may name them.
    model.tapHeader(1);
    EXPECT_EQ(changedRows(changes),
              (std::vector<std::pair<int, QList<int>>>{
                  {1, {PanelRole::IsOpenRole, PanelRole::GapBeforeRole, PanelRole::GapAfterRole}}}));
    // Emptied so that the next comparison holds just the changes of the next step.
    changes.clear();
    // Row 1 closes and loses its state and both gaps, then row 2 opens. Row 2 is the last one and
    // has no gap after it, so that role must not be reported.
    model.tapHeader(2);
    EXPECT_EQ(changedRows(changes),
              (std::vector<std::pair<int, QList<int>>>{
                  {1, {PanelRole::IsOpenRole, PanelRole::GapBeforeRole, PanelRole::GapAfterRole}},
                  {2, {PanelRole::IsOpenRole, PanelRole::GapBeforeRole}}}));
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {2, true}}));
    // The value of the open panel, not its row: row 2 holds 12.
    EXPECT_EQ(model.openValue(), 12);

    // The open panel follows its value to another row; a new count rebuilds the rows.
    changes.clear();
    // Still three rows, so this is reported as changes. Value 12 moves from row 2 to row 0 and
    // stays open there: row 0 gains a gap after it and, being first, none before it. Row 1 changes
    // only its header flag. Row 2 takes the value 10, is closed and loses the gap it had before
    // it.
    model.setPanels({{12, true}, {11, false}, {10, true}});
    EXPECT_EQ(changedRows(changes),
              (std::vector<std::pair<int, QList<int>>>{
                  {0, {PanelRole::ValueRole, PanelRole::IsOpenRole, PanelRole::GapAfterRole}},
                  {1, {PanelRole::CanTapOnHeaderRole}},
                  {2, {PanelRole::ValueRole, PanelRole::IsOpenRole, PanelRole::GapBeforeRole}}}));
    // The count drops from three to one, which brings the second reset. The panel with value 12
    // remains open through it, and as the only row it has no gap after it any more.
    model.setPanels({{12, true}});
    EXPECT_EQ(resets.count(), 2);
    EXPECT_TRUE(model.data(model.index(0), PanelRole::IsOpenRole).toBool());
    EXPECT_FALSE(model.data(model.index(0), PanelRole::GapAfterRole).toBool());
    EXPECT_EQ(model.rowCount(), 1);
}

// QML may set the header flags before the values they go with.
TEST(ExpansionPanelListModel, HeaderFlagsSetBeforeTheValuesApplyToThem) {
    ViewHarness::ensureApp();
    ExpansionPanelListModel model;
    model.setTappableHeaders({false, true});
    model.setValues({3, 4, 5});
    // Two flags for three values: the first two apply by position, and the third panel has no flag
    // and can be tapped.
    EXPECT_EQ(model.state().panels(), (std::vector<ExpansionPanelInfo>{{3, false}, {4, true}, {5, false}}));
    // Three taps that must do nothing: on a locked header, on a row past the end and on a negative
    // row.
    model.tapHeader(0);
    EXPECT_FALSE(model.hasOpenPanel());
    model.tapHeader(7);
    model.tapHeader(-1);
    EXPECT_FALSE(model.hasOpenPanel());
}

// A list longer than the page it scrolls in makes every panel and is as tall as all of them.
TEST_F(WidgetsView, LongPanelListMakesEveryPanel) {
    load(R"(import QtQuick
import Kinlo
Flickable {
  contentHeight: list.height
  ExpansionPanelListModel { id: panels; values: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14] }
  KinloExpansionPanelList { id: list; objectName: "panelList"; x: 24; width: 342; model: panels
    delegate: KinloExpansionPanelRadio { header: Component { KinloText { text: "Row" } } } }
})");
    QQuickItem* list = ui().findByObjectName("panelList");
    // Waits until all fifteen headers exist. A view that created only the panels in sight would
    // stay below that number.
    ASSERT_TRUE(ui().waitFor([&] { return ui().findAllByObjectName("panelHeader").size() == 15; }));
    double total = 0;
    for (QQuickItem* header : ui().findAllByObjectName("panelHeader")) total += header->height();
    // Makes sure the case is a real one: the headers together have to be taller than the page, or
    // the list would fit without scrolling.
    EXPECT_GT(total, 844);
    // With all panels closed there are no bodies and no gaps, so the list's height must be exactly
    // the sum of its headers.
    EXPECT_TRUE(ui().waitFor([&] { return list->height() == total; })) << list->height() << " vs " << total;
}

// The selected panel's header is locked: a selection can move to another panel but never clear.
TEST_F(WidgetsView, PanelsWithTheOpenHeaderLockedKeepOneSelected) {
    load(R"(import QtQuick
import Kinlo
Item {
  ExpansionPanelListModel { id: panels; objectName: "panelModel"; values: [4, 5]
    tappableHeaders: values.map(value => value !== openValue) }
  KinloExpansionPanelList { x: 24; y: 40; width: 342; model: panels
    delegate: KinloExpansionPanelRadio { id: panel
      backgroundColor: isOpen ? "#E0F5FA" : "#E7EEF5"
      header: Component { KinloText { text: "Choice " + panel.value } }
      body: Component { KinloText { text: "Picture " + panel.value; height: 40 } } } }
})");
    QObject* model = ui().root()->findChild<QObject*>("panelModel");
    ASSERT_NE(model, nullptr);
    // The header flags are bound to the open value. The first tap opens 4 and locks its header,
    // giving false, true. The second tap on 4 is ignored, where an unlocked panel would have
    // closed. The tap on 5 moves the selection, and the flags become true, false.
    for (const char* choice : {"Choice 4", "Choice 4", "Choice 5"}) ASSERT_TRUE(ui().tapText(choice)) << choice;
    EXPECT_EQ(model->property("openValue").toInt(), 5);
    EXPECT_EQ(model->property("tappableHeaders").value<QList<bool>>(), (QList<bool>{true, false}));
    // The body's loader fades it in: wait for the end of the change.
    EXPECT_TRUE(ui().waitFor([&] {
        QQuickItem* picture = ui().findByText("Picture 5");
        // Both halves are needed: the new picture is fully faded in, and the old one is gone.
        return picture && picture->parentItem()->opacity() == 1 && !ui().findByText("Picture 4");
    }));
    shot("expansion_panel_list_selected");
}

// A case fills either tapObject or tapText; the test goes by text when tapObject is empty. The
// expected result is true or false for the two buttons and null for the close button, so a caller
// can tell "no" from "no answer".
struct DialogCase {
    std::string name;
    QString tapObject;  // tapped by objectName, or
    QString tapText;    // by visible text
    RouteResult expected;
};

class AlertDialogRoute : public WidgetsView, public ::testing::WithParamInterface<DialogCase> {};

// The caller awaits the dialog route; each way of closing it completes the wait with its value.
TEST_P(AlertDialogRoute, ShowCompletesWithTheValueTheDialogClosesWith) {
    const DialogCase& c = GetParam();
    const AlertDialogContent content{"Leave without finishing?", "If you leave now, this session won't be saved.",
                                     "Stay and Finish", "Leave Anyway", "#4F9BD9", ""};
    // Filled by the callback through a reference, so it has to outlive the wait. A list instead of
    // a single value also shows a wait that completes twice.
    std::vector<RouteResult> results;
    startDetached(_module.stack().show(routes::alertDialog(content)),
                  [&](Outcome<RouteResult> outcome) { results.push_back(std::get<0>(outcome.value)); });
    // The route is on the stack as soon as show() has been started, before any page for it is
    // loaded.
    ASSERT_EQ(depth(), 2u);
    // What the root view does for a dialog route: the page with the route's arguments.
    QString properties;
    const QVariantMap arguments = Navigator::routeProperties(*_module.stack().top());
    // Each argument becomes a QML line such as key: "value". The text is put between double quotes
    // as it stands, so the content used here must not contain double quotes or backslashes.
    for (auto it = arguments.begin(); it != arguments.end(); ++it)
        properties += QStringLiteral("%1: \"%2\"\n").arg(it.key(), it.value().toString());
    ASSERT_TRUE(ui().loadComponent("AlertDialogPage", properties)) << ui().errors().toStdString();
    ASSERT_NE(ui().findByText("Leave without finishing?"), nullptr);
    ASSERT_NE(ui().findByText("Stay and Finish"), nullptr);
    shot("alert_dialog");

    ASSERT_TRUE(c.tapObject.isEmpty() ? ui().tapText(c.tapText) : ui().tapObject(c.tapObject));
    // The wait completes within the tap itself, so nothing is waited for here. The route has also
    // left the stack by then.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], c.expected);
    EXPECT_EQ(depth(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, AlertDialogRoute,
                         ::testing::Values(DialogCase{"Confirm", "", "Stay and Finish", true},
                                           DialogCase{"Cancel", "", "Leave Anyway", false},
                                           DialogCase{"CloseButton", "kinloDialogCloseButton", "", nullptr}),
                         [](const auto& info) { return info.param.name; });

TEST_F(WidgetsView, DialogCloseActionRunsInsteadOfClosingAndATapOutsideDoesNothing) {
    // A second page gives a wrong close something to pop. The depth of 2 at the end then proves
    // that neither the close button nor the tap outside closed anything.
    setCanGoBack(true);
    load(R"(import QtQuick
import Kinlo
KinloDialog { property int closeActions: 0; closeAction: () => closeActions++
  KinloText { text: "Handled dialog" } }
)");
    ASSERT_TRUE(ui().tapObject("kinloDialogCloseButton"));
    EXPECT_EQ(ui().root()->property("closeActions").toInt(), 1);
    // The point is near the barrier's corner, away from the dialog itself.
    ASSERT_TRUE(ui().tap(ui().findByObjectName("kinloDialogBarrier"), QPointF(10, 10)));
    EXPECT_EQ(depth(), 2u);
    EXPECT_EQ(_module.leaves(), 0);
}

// A control under a dialog's barrier: no mouse tap, touch tap or wheel turn reaches it, and it
// gets them again once the barrier goes. The barrier follows its parent's size.
TEST_F(WidgetsView, TouchBarrierKeepsEveryTouchFromWhatIsBelow) {
    load(R"(import QtQuick
import Kinlo
Item {
  width: 300; height: 300
  property int taps: 0
  property int wheels: 0
  KinloButton { anchors.fill: parent; label: "Below"; onTap: parent.taps++
    WheelHandler { onWheel: parent.parent.wheels++ } }
  Item { objectName: "cover"; width: 200; height: 200
    TouchBarrier { objectName: "barrier" } }
})");
    QQuickItem* cover = ui().findByObjectName("cover");
    QQuickItem* barrier = ui().findByObjectName("barrier");
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(barrier->size(), QSizeF(200, 200));
    // The barrier was 200 by 200 like its parent. Resizing the parent alone shows that it follows
    // and does not just keep the size it started with.
    cover->setSize({280, 260});
    EXPECT_EQ(barrier->size(), QSizeF(280, 260));

    const QPoint inside(100, 100);
    const auto taps = [&] { return ui().root()->property("taps").toInt(); };
    const auto touchTap = [&] {
        // Created once and used again for the later taps.
        static QPointingDevice* device = QTest::createTouchDevice();
        // The object returned by touchEvent sends its event when it is destroyed at the end of the
        // statement, so press and release arrive as two separate events.
        QTest::touchEvent(&ui().view(), device).press(0, inside);
        QTest::touchEvent(&ui().view(), device).release(0, inside);
        // Not the second tap of a double tap.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    };
    const auto wheel = [&] {
        // An angle of 120 is one notch of a common mouse wheel. The event is sent straight to the
        // window and has been handled when the call returns.
        QWheelEvent turn(inside, ui().view().mapToGlobal(inside), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&ui().view(), &turn);
    };

    ASSERT_TRUE(ui().tap(barrier));
    // Keeps the touch that follows from counting as the second half of a double tap with this
    // mouse tap.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    touchTap();
    wheel();
    EXPECT_EQ(taps(), 0);
    EXPECT_EQ(ui().root()->property("wheels").toInt(), 0);

    // The same three inputs once more, now without the barrier. This proves that they do reach the
    // control, so the zeros above come from the barrier and not from events that went nowhere. The
    // counts are totals: one mouse tap and one touch make 2.
    barrier->setVisible(false);
    ASSERT_TRUE(ui().tap(cover));
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    touchTap();
    wheel();
    EXPECT_EQ(taps(), 2) << "without the barrier both taps reach the control";
    EXPECT_EQ(ui().root()->property("wheels").toInt(), 1);
}

TEST_F(WidgetsView, BottomSheetClosesWithoutAValueOnATapOutside) {
    std::vector<RouteResult> results;
    // Only serves to have a route on the stack that someone waits for. Its content does not
    // matter, since the sheet is loaded directly below and closes whatever route is on top.
    startDetached(_module.stack().show(routes::alertDialog({})),
                  [&](Outcome<RouteResult> outcome) { results.push_back(std::get<0>(outcome.value)); });
    load(R"(import QtQuick
import Kinlo
KinloBottomSheet { KinloText { text: "Sheet text" } }
)");
    QQuickItem* panel = ui().findByObjectName("kinloBottomSheetPanel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(ui().tapText("Sheet text"));
    EXPECT_TRUE(results.empty()) << "a tap on the sheet keeps it open";
    shot("bottom_sheet");
    // A point near the top corner of the barrier, off the sheet. The wait ends with null, the same
    // result a dialog's close button gives.
    ASSERT_TRUE(ui().tap(ui().findByObjectName("kinloBottomSheetBarrier"), QPointF(20, 20)));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].is_null());
}

TEST_F(WidgetsView, CheckboxTileReportsTheToggledValue) {
    load(R"(import QtQuick
import Kinlo
Item {
  property var reported: []
  CircleCheckboxListTile { x: 24; y: 40; width: 342; title: "Mat"; subtitle: "Any exercise mat"
    color: Theme.session; value: true; onChanged: checked => reported.push(checked) }
})");
    ASSERT_TRUE(ui().tapText("Mat"));
    // The tile starts at true, so one tap reports false. Comparing the whole list also shows that
    // it is reported just once.
    EXPECT_EQ(ui().root()->property("reported").toList(), QVariantList{false});
}

// The track is 300 wide, so the result is the start plus dragBy / 300 of the range, held within
// it. "middle": 150 / 300 * 10 = 5. "past_the_end": 2 is at 60, and 60 + 280 is beyond 300, so 10.
// "snapped_to_steps": 1 + 100 / 300 * 2 = 1.67, which snaps to 2. "seconds_of_a_video": 127 / 300
// * 30 = 12.7.
struct SliderDragCase {
    std::string name;
    const char* props;  // QML properties of the slider
    double dragBy;      // pixels to the right of the handle's centre; the track is 300 wide
    double reported;
};

class SliderDrag : public WidgetsView, public ::testing::WithParamInterface<SliderDragCase> {};

// A drag of the handle reports once, when it is let go, where the handle then stands.
TEST_P(SliderDrag, ReportsOnceWhereTheHandleIsLetGo) {
    const SliderDragCase& c = GetParam();
    load(QStringLiteral(R"(import QtQuick
import QtQuick.Templates as T
import Kinlo
Item {
  property var completed: []
  property bool draggingWhileMoving: false
  CustomSlider { id: slider; objectName: "slider"; x: 20; y: 100; width: 340; %1
    onValueChanged: if (dragging) draggingWhileMoving = true
    onDragCompleted: (handler, lower, upper) => completed.push([handler, lower, upper === undefined, dragging]) }
})")
             .arg(QString::fromUtf8(c.props)));
    QQuickItem* handle = ui().findByObjectName("sliderHandle");
    ASSERT_NE(handle, nullptr);
    // The handle's centre in window coordinates. Starting from the centre means that the handle
    // moves by exactly the length of the drag, with no offset from where it was taken.
    const QPointF start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
    ui().drag(start, start + QPointF(c.dragBy, 0));

    const QVariantList completed = ui().root()->property("completed").toList();
    ASSERT_EQ(completed.size(), 1);
    const QVariantList call = completed[0].toList();
    EXPECT_EQ(call[0].toInt(), 0);
    // 0.05 on a range of 0 to 10 is 1.5 pixels of the track, and on 0 to 30 half a pixel.
    EXPECT_NEAR(call[1].toDouble(), c.reported, 0.05);
    EXPECT_TRUE(call[2].toBool()) << "a one-handle slider has no upper value";
    EXPECT_FALSE(call[3].toBool()) << "reported while still dragging";
    // Set when the value changes during the drag. Together with the single report, it shows that
    // the value follows the pointer while the callback waits for the release.
    EXPECT_TRUE(ui().root()->property("draggingWhileMoving").toBool());
    QQuickItem* slider = ui().findByObjectName("slider");
    EXPECT_NEAR(slider->property("value").toDouble(), c.reported, 0.05);
    ASSERT_TRUE(ui().waitForFrame());
    // The handle's centre runs from x 40 to 340 in the window.
    const double min = slider->property("min").toDouble();
    const double max = slider->property("max").toDouble();
    // Checks the picture against the value. The slider starts at x 20 and is 340 wide, which
    // leaves 20 on each side of the 300 track. A value of 5 in 0 to 10 puts the centre at 40 + 150
    // = 190.
    EXPECT_NEAR(handle->mapToScene(QPointF(handle->width() / 2, 0)).x(), 40 + (c.reported - min) / (max - min) * 300, 1.0);
    shot(QStringLiteral("custom_slider_") + QString::fromStdString(c.name));

    // The caller still places the handle after a drag.
    slider->setProperty("values", QVariantList{max});
    EXPECT_EQ(slider->property("value").toDouble(), max);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, SliderDrag,
    ::testing::Values(SliderDragCase{"middle", "values: [0]; min: 0; max: 10", 150, 5.0},
                      SliderDragCase{"past_the_end", "values: [2]; min: 0; max: 10", 280, 10.0},
                      SliderDragCase{"back_to_the_start", "values: [30]; min: 0; max: 60", -200, 0.0},
                      SliderDragCase{"snapped_to_steps", "values: [1]; min: 1; max: 3; stepSize: 1; snapMode: T.Slider.SnapOnRelease",
                                     100, 2.0},
                      SliderDragCase{"seconds_of_a_video", "values: [0]; min: 0; max: 30", 127, 12.7}),
    [](const auto& info) { return info.param.name; });

// Assistive technology sees a slider with a name, its range and its value, which follows `values`.
TEST_F(WidgetsView, SliderIsAnAccessibleSlider) {
    load(R"(import QtQuick
import Kinlo
Item {
  CustomSlider { objectName: "plain"; y: 40; width: 340; values: [3]; min: 1; max: 5 }
  CustomSlider { objectName: "named"; y: 120; width: 340; values: [0]; max: 20; Accessible.name: "Video position" }
})");
    QQuickItem* plain = ui().findByObjectName("plain");
    // The interface belongs to Qt's own cache, so it is not deleted here.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(plain);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Slider);
    // The name a slider has when its user gives none; the second slider below replaces it with its
    // own.
    EXPECT_EQ(a11y->text(QAccessible::Name), "Position");
    ASSERT_NE(a11y->valueInterface(), nullptr);
    EXPECT_EQ(a11y->valueInterface()->currentValue().toDouble(), 3);
    EXPECT_EQ(a11y->valueInterface()->minimumValue().toDouble(), 1);
    EXPECT_EQ(a11y->valueInterface()->maximumValue().toDouble(), 5);
    // Changed after the interface was obtained, to show that it reads the current value and keeps
    // no copy from the start.
    plain->setProperty("values", QVariantList{4.5});
    EXPECT_EQ(a11y->valueInterface()->currentValue().toDouble(), 4.5);

    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(ui().findByObjectName("named"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(QAccessible::Name), "Video position");
}

// Arrow keys move the handle by its step and report when the key is let go, like a drag.
TEST_F(WidgetsView, SliderArrowKeysReportLikeADrag) {
    load(R"(import QtQuick
import Kinlo
Item {
  property var completed: []
  CustomSlider { objectName: "slider"; y: 40; width: 340; values: [2]; min: 1; max: 5; stepSize: 1
    onDragCompleted: (handler, lower) => completed.push(lower) }
})");
    QQuickItem* slider = ui().findByObjectName("slider");
    // Keys go to the item with focus, so without this the slider would not receive them.
    slider->forceActiveFocus();
    QTest::keyClick(&ui().view(), Qt::Key_Right);
    QTest::keyClick(&ui().view(), Qt::Key_Right);
    QTest::keyClick(&ui().view(), Qt::Key_Left);
    // Each key click is a press and a release, so each one reports: from 2 to 3, to 4 and back to
    // 3.
    EXPECT_EQ(ui().root()->property("completed").toList(), (QVariantList{3.0, 4.0, 3.0}));
}

// Every view that draws a shadow, one of them a RoundedButton that keeps its own shadow setting.
constexpr const char* kShadowGallery = R"(import QtQuick
import Kinlo
Rectangle {
  color: Theme.kinloBeige
  Column {
    x: 24; y: 40; width: 342; spacing: 16
    RoundedContainer { width: 342; height: 60; objectName: "container" }
    ExpandedTile { title: Component { KinloText { text: "Tile" } } }
    IconStatus { size: 30 }
    CustomSlider { width: 342; values: [40] }
    CustomRectableButton { text: "Rect"; selected: true }
    CustomBackButton {}
    RoundedButton { objectName: "ownShadow"; svg: "assets/icon_close.svg"; hideShadow: false }
  }
})";

TEST_F(WidgetsView, HiddenDropShadowsRemoveEveryShadowButARoundedButtonsOwn) {
    load(kShadowGallery);
    const QList<QQuickItem*> shadows = ui().findAllByObjectName("kinloShadow");
    // One shadow at least for each of the seven views in the gallery. Without this check, a shadow
    // that was not found would simply be left out of the loops below.
    ASSERT_GE(shadows.size(), 7);
    for (QQuickItem* shadow : shadows) {
        // Every shadow has to be there before the setting changes; otherwise the check that it is
        // gone would prove nothing.
        EXPECT_TRUE(shadow->isVisible());
        EXPECT_GT(shadow->property("radius").toDouble(), 0);
    }
    shot("shadows_shown");

    _theme.setHideDropShadow(true);
    ui().waitForFrame();
    // Looked up below its own button, because all shadows share one object name.
    QQuickItem* ownShadow = ui().findByObjectName("ownShadow")->findChild<QQuickItem*>("kinloShadow");
    ASSERT_NE(ownShadow, nullptr);
    for (QQuickItem* shadow : shadows) {
        // This button sets hideShadow to false itself, and its own setting wins over the theme's.
        if (shadow == ownShadow) continue;
        EXPECT_FALSE(shadow->isVisible()) << shadow->parentItem()->metaObject()->className();
        EXPECT_EQ(shadow->property("radius").toDouble(), 0);
        EXPECT_EQ(shadow->property("verticalOffset").toDouble(), 0);
    }
    EXPECT_TRUE(ownShadow->isVisible());
    shot("shadows_hidden");
}

// A screenshot of each view in its usual states, for people to look at; each must load.
// The placeholder's sheen: the shapes in the base colour, nothing around them, and the band sweeping
// over them (the shader is part of the build; a missing one would leave the shapes undrawn).
TEST_F(WidgetsView, ShimmerDrawsItsShapesAndSweepsTheBandAcrossThem) {
    load(R"(import QtQuick
import Kinlo
Rectangle { color: "white"
  Shimmer { x: 20; y: 20; width: 300; height: 40; period: 600
    Rectangle { width: 300; height: 40; radius: 10; color: "white" } } })");
    // Started at the opposite ends of the scale, so that the first frame replaces both.
    int lightest = 0;
    int darkest = 255;
    bool outsideStaysWhite = true;
    // Samples a frame at each poll and collects the extremes, since the band is over the point for
    // just part of each pass. It stops once both the dark and the light state were seen; three
    // seconds are time for five passes of 600 ms. The result is not used, because the checks below
    // give the numbers.
    ui().waitFor(
        [&] {
            const QImage frame = ui().view().grabWindow();
            // The middle of the shape, which covers x 20 to 320 and y 20 to 60.
            const QColor inside = frame.pixelColor(170, 40);
            EXPECT_EQ(inside.red(), inside.blue()) << "a grey";
            lightest = std::max(lightest, inside.red());
            darkest = std::min(darkest, inside.red());
            // Two points that must stay white in every frame: one 20 below the shape and one
            // inside its corner. (21, 21) is about 12.7 from the corner's centre at (30, 30), more
            // than the radius of 10, so the rounding cuts it off.
            outsideStaysWhite = outsideStaysWhite && frame.pixelColor(170, 80) == QColor(Qt::white) &&
                                frame.pixelColor(21, 21) == QColor(Qt::white);
            return darkest <= 0xE2 && lightest >= 0xF2;
        },
        std::chrono::milliseconds(3000));
    EXPECT_LE(darkest, 0xE2) << "the base colour shows between passes";
    EXPECT_GE(lightest, 0xF2) << "the highlight passes over the shape";
    EXPECT_LE(lightest, 0xF5);
    EXPECT_TRUE(outsideStaysWhite) << "only the shapes are drawn, their rounded corners cut";
}

// A point of the window and the colour drawn there (ARGB, seen over the white window).
struct Probe {
    int x;
    int y;
    QRgb argb;
};

// Blends the colour over white by its alpha. For 0x1A3E66B9 the alpha is 26 / 255, so red is 62 *
// 0.102 + 229 = 235, green 239 and blue 248. An opaque colour comes back unchanged.
QColor overWhite(QRgb argb) {
    const double a = qAlpha(argb) / 255.0;
    const auto part = [a](int c) { return int(std::lround(c * a + 255 * (1 - a))); };
    return QColor(part(qRed(argb)), part(qGreen(argb)), part(qBlue(argb)));
}

// An asset through the image provider draws exactly as Qt Quick's own loading of its file does, at
// the size a one-sided sourceSize gives, for a drawing (SVG) and a picture (PNG).
class FittedAsset : public WidgetsView, public ::testing::WithParamInterface<const char*> {};

TEST_P(FittedAsset, DrawsAsTheFileDoes) {
    // Two images that differ in their source alone. The marker %1 occurs twice, and one arg() call
    // fills both places.
    load(QStringLiteral(R"(import QtQuick
import Kinlo
Rectangle {
    width: 200; height: 40; color: "#172957"
    Image { objectName: "file"; x: 10; y: 10; height: 16; width: implicitWidth; sourceSize.height: 16
            source: Theme.asset("%1"); fillMode: Image.PreserveAspectFit; smooth: true }
    Image { objectName: "fitted"; x: 100; y: 10; height: 16; width: implicitWidth; sourceSize.height: 16
            source: Theme.fittedAsset("%1"); fillMode: Image.PreserveAspectFit; smooth: true }
})").arg(QString::fromLatin1(GetParam())));
    auto* file = ui().root()->findChild<QQuickItem*>("file");
    auto* fitted = ui().root()->findChild<QQuickItem*>("fitted");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(fitted, nullptr);
    // The width comes from the loaded image, so 0 means that it did not load. Without this check
    // two images that both failed would count as equal.
    ASSERT_GT(file->width(), 0);
    EXPECT_EQ(fitted->width(), file->width());
    EXPECT_EQ(fitted->property("sourceSize").toSize(), file->property("sourceSize").toSize());
    const QImage frame = ui().view().grabWindow();
    const int width = int(file->width());
    // Exact equality, with no tolerance. The two images start 90 apart, so each has to be narrower
    // than that for the copies not to overlap. Window positions are used as image positions, which
    // holds at a device pixel ratio of 1.
    EXPECT_EQ(frame.copy(100, 10, width, 16), frame.copy(10, 10, width, 16));
}

// The asset paths contain slashes and dots, which a test name may not, so the name is chosen by
// position. Every asset after the first is called "Png", so a third one needs a name of its own
// here.
INSTANTIATE_TEST_SUITE_P(Assets, FittedAsset,
                         ::testing::Values("assets/kinlo_logo_white.svg", "assets/kinlo_logo_small.png"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Svg" : "Png"); });

struct GalleryCase {
    std::string name;
    const char* qml;
    std::vector<Probe> probes;
};

// Lets the test framework print a case by its name; otherwise it would print the bytes of the
// struct. It has to be in the namespace of GalleryCase to be found.
void PrintTo(const GalleryCase& c, std::ostream* os) { *os << c.name; }

class WidgetGallery : public WidgetsView, public ::testing::WithParamInterface<GalleryCase> {};

TEST_P(WidgetGallery, LoadsAndDraws) {
    load(QString::fromUtf8(GetParam().qml));
    shot(QString::fromStdString(GetParam().name));
    const QImage frame = ui().view().grabWindow();
    for (const Probe& probe : GetParam().probes) {
        const QColor drawn = frame.pixelColor(probe.x, probe.y);
        const QColor wanted = overWhite(probe.argb);
        // A tolerance of 2 per channel allows for rounding when the window blends translucent
        // colours. The message gives the position of the probe that differs.
        EXPECT_NEAR(drawn.red(), wanted.red(), 2) << probe.x << "," << probe.y;
        EXPECT_NEAR(drawn.green(), wanted.green(), 2) << probe.x << "," << probe.y;
        EXPECT_NEAR(drawn.blue(), wanted.blue(), 2) << probe.x << "," << probe.y;
    }
}

// Each case is a whole QML text with a few points whose colour is known. The points lie on plain
// areas, away from text and images, so that fonts and their smoothing do not matter. A case whose
// background is translucent, such as 0x1A3E66B9, is compared after blending over the white window.
// Moving or resizing something in a text can put a point on another element, so the probes have to
// be checked along with it.
INSTANTIATE_TEST_SUITE_P(
    Views, WidgetGallery,
    ::testing::Values(
        GalleryCase{"kinlo_scaffold", R"(import QtQuick
import Kinlo
KinloScaffold { backgroundColor: Theme.assessmentsLight; heightTop: 160; contentTopPadding: 72
  appBar: Component { Row { spacing: 16; CustomBackButton {} KinloText { text: "Assessments"; textRole: Theme.headlineMedium; color: Theme.kinloNavy } } }
  bottomBar: Component { PoweredByBottom {} }
  Column { x: 24; width: parent.width - 48; spacing: 16
    AppBarSpacing {}
    RoundedContainer { width: parent.width; height: 120; tappable: true
      KinloText { anchors.centerIn: parent; text: "Rounded container"; textRole: Theme.titleLarge } }
    InstructionsList { width: parent.width; indicatorColor: Theme.assessments
      instructions: ["Stand tall with your feet hip-width apart.", "Raise both arms slowly over your head.", "Hold for three seconds, then lower."] }
  } })",
                    // The assessments light colour above the white panel.
                    {{380, 120, 0x1A3E66B9}, {195, 700, 0xFFFFFFFF}}},
        GalleryCase{"stack_scaffold", R"(import QtQuick
import Kinlo
StackScaffold { backgroundColor: Theme.prescriptionsLight
  Column { x: 24; width: parent.width - 48; spacing: 12; AppBarSpacing {}
    Repeater { model: 3; CircleCheckboxListTile { width: parent.width; title: "Dumbbells " + index; subtitle: "Pair of light weights"; color: Theme.session; value: index === 1 } }
    Row { spacing: 16; IconStatus { size: 24 } IconStatus { size: 35 } CustomRectableButton { buttonSize: Qt.size(120, 50); text: "Upper body"; selected: true } CustomRectableButton { buttonSize: Qt.size(80, 50); text: "Core" } }
  } })",
                    // The prescriptions light colour above the white panel from 200 down.
                    {{380, 120, 0x1A38BFA7}, {195, 700, 0xFFFFFFFF}}},
        GalleryCase{"placeholders", R"(import QtQuick
import Kinlo
Rectangle { color: Theme.kinloBeige
  Column { y: 40; width: parent.width; spacing: 16
    Shimmer { width: parent.width; height: 44; TitlePlaceholder {} }
    Shimmer { width: parent.width; height: 202; GridContentPlaceholder { width: parent.width } }
    Shimmer { width: parent.width; height: 120; ListTileContentPlaceholder {} }
    VideoLoading { width: parent.width; height: 200 }
  } })",
                    // Beige between the shapes and under them.
                    {{195, 300, 0xFFF9F7F4}, {195, 800, 0xFFF9F7F4}}},
        GalleryCase{"media_fallbacks", R"(import QtQuick
import Kinlo
Column { spacing: 16; topPadding: 40
  EmptyVideo { width: 390; height: 240 }
  Row { x: 16; spacing: 16; CachedImage { width: 150; height: 150 } EmptyImage { width: 120; height: 90 } }
  PoweredByBottom { width: 390; backgroundColor: Theme.kinloBeige }
})",
                    // The empty video's beige area, the white window below the column.
                    {{195, 240, 0xFFF9F7F4}, {195, 700, 0xFFFFFFFF}}},
        GalleryCase{"slider_disabled", R"(import QtQuick
import Kinlo
Column { x: 24; y: 80; spacing: 40
  CustomSlider { width: 342; values: [30] }
  CustomSlider { width: 342; values: [70]; enabled: false }
})",
                    // The enabled slider's inactive track and its handle in the assessments colour.
                    {{300, 104, 0xFFF6E0A6}, {135, 90, 0xFF3E66B9}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kinlo
