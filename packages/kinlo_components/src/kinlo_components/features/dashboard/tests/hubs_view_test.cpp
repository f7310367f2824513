#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_components/navigation/navigation_stack.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/persistence/usage_data_manager.h"
#include "kinlo_runtime/platform/host_channel.h"
#include "kinlo_qt/qt_scheduler.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_runtime/state/container.h"
#include "kinlo_components/theme/ui/theme_model.h"
#include "kinlo_view_testing/ui/test_module.h"
#include "kinlo_view_testing/ui/view_harness.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo {
namespace {

using testing::ViewHarness;

// A hub page on the module's real navigator, container and page stack.
class HubsView : public ::testing::Test {
protected:
    void SetUp() override {
        ViewHarness::ensureApp();
    }
    void TearDown() override {
        _harness.reset();
    }

    // Opens `page` as the first page, as the root view does for a starting page.
    void open(const Route& first, const QString& page) {
        _stack.reset(first);
        _harness = std::make_unique<ViewHarness>(_module);
        ASSERT_TRUE(_harness->loadComponent(page, QStringLiteral("objectName: \"%1\"").arg(QString::fromStdString(first.name))))
            << _harness->errors().toStdString();
    }

    void setDashboardItems(std::vector<std::string> items) {
        ModuleKeysUpdate update;
        update.dashboardItems = std::move(items);
        _container.read(moduleKeysManagerProvider.notifier()).updateModuleKeys(update);
    }

    std::string topRoute() const { return _stack.top() ? _stack.top()->route.name : std::string(); }

    // The titles of the dashboard tiles on screen, top to bottom.
    std::vector<std::string> shownTiles() const {
        std::vector<std::pair<qreal, std::string>> found;
        std::vector<QQuickItem*> pending{_harness->view().contentItem()};
        while (!pending.empty()) {
            QQuickItem* item = pending.back();
            pending.pop_back();
            if (item->objectName().startsWith("dashboardTile_") && item->isVisible() && item->parentItem()) {
                found.emplace_back(item->mapToScene(QPointF(0, 0)).y(), item->property("title").toString().toStdString());
            }
            for (QQuickItem* child : item->childItems()) pending.push_back(child);
        }
        std::ranges::sort(found);
        std::vector<std::string> titles;
        for (auto& [y, title] : found) titles.push_back(title);
        return titles;
    }

    void shot(const QString& name) { EXPECT_FALSE(_harness->screenshot("hubs/" + name).isEmpty()); }
    ViewHarness& ui() { return *_harness; }

    testing::TestModule _module;
    Container& _container = _module.container();
    NavigationStack& _stack = _module.stack();
    ThemeModel& _theme = _module.theme();
    std::unique_ptr<ViewHarness> _harness;
};

const std::vector<std::string> kAllTiles = {"Assessments", "Prescriptions", "Session Builder", "Your Sessions",
                                            "kinlo Health Score"};

TEST_F(HubsView, DirectoryShowsBothCardsWithTheirTexts) {
    open(routes::directory(), "DirectoryPage");
    for (const char* text : {"Test your moves", "Assessments", "Improve your moves", "Prescriptions", "Powered by"})
        EXPECT_NE(ui().findByText(text), nullptr) << text;
    QQuickItem* assessments = ui().findByObjectName("assessmentsCard");
    QQuickItem* prescriptions = ui().findByObjectName("prescriptionsCard");
    ASSERT_NE(assessments, nullptr);
    ASSERT_NE(prescriptions, nullptr);
    EXPECT_LT(assessments->mapToScene({}).y(), prescriptions->mapToScene({}).y());
    EXPECT_EQ(ui().findByText("Assessments")->property("color").value<QColor>(), _theme.assessments());
    EXPECT_EQ(ui().findByText("Prescriptions")->property("color").value<QColor>(), _theme.prescriptions());
    shot("directory");
}

struct CardCase {
    std::string name;
    QString card;
    std::string route;
};

class DirectoryCardTap : public HubsView, public ::testing::WithParamInterface<CardCase> {};

TEST_P(DirectoryCardTap, PushesTheFeatureOnTopOfTheDirectory) {
    open(routes::directory(), "DirectoryPage");
    ASSERT_TRUE(ui().tapObject(GetParam().card));
    EXPECT_EQ(topRoute(), GetParam().route);
    ASSERT_EQ(_stack.entries().size(), 2u);
    EXPECT_EQ(_stack.entries()[0].route.name, "directory");
    EXPECT_EQ(_module.leaves(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cards, DirectoryCardTap,
                         ::testing::Values(CardCase{"Assessments", "assessmentsCard", "assessments"},
                                           CardCase{"Prescriptions", "prescriptionsCard", "prescriptions"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(HubsView, DirectoryDrawsNoShadowUnderHideDropShadow) {
    _theme.setHideDropShadow(true);
    open(routes::directory(), "DirectoryPage");
    const QList<QQuickItem*> shadows = ui().findAllByObjectName("kinloShadow");
    ASSERT_FALSE(shadows.isEmpty());
    for (QQuickItem* shadow : shadows) EXPECT_FALSE(shadow->isVisible());
    shot("directory_no_shadow");
}

// Which tiles show, and in what order, is the tiles' own table; here, that the page draws the chosen
// ones in that order under its heading.
TEST_F(HubsView, DashboardShowsTheChosenTilesInTheFixedOrder) {
    setDashboardItems({"health-score", "assessments"});
    open(routes::healthDashboard(), "HealthDashboardPage");
    EXPECT_NE(ui().findByText("Movement\nHealth Dashboard"), nullptr);
    EXPECT_NE(ui().findByObjectName("customCloseButton"), nullptr);
    EXPECT_EQ(shownTiles(), (std::vector<std::string>{"Assessments", "kinlo Health Score"}));
    shot("dashboard_two");
}

TEST_F(HubsView, DashboardReLaysItsTilesWhenTheItemsChange) {
    open(routes::healthDashboard(), "HealthDashboardPage");
    ASSERT_EQ(shownTiles(), kAllTiles);
    shot("dashboard_default");

    setDashboardItems({"minis", "prescriptions"});
    EXPECT_TRUE(ui().waitFor([&] { return shownTiles() == std::vector<std::string>{"Prescriptions", "Your Sessions"}; }))
        << ::testing::PrintToString(shownTiles());

    setDashboardItems({});
    EXPECT_TRUE(ui().waitFor([&] { return shownTiles().empty(); })) << ::testing::PrintToString(shownTiles());

    // A message without "dashboard_items" brings the default five back.
    _container.read(moduleKeysManagerProvider.notifier()).updateModuleKeys(ModuleKeysUpdate{});
    EXPECT_TRUE(ui().waitFor([&] { return shownTiles() == kAllTiles; })) << ::testing::PrintToString(shownTiles());
}

// Each tile's page is the tiles' own table; here, that a tap opens the tapped tile's page over the
// dashboard.
TEST_F(HubsView, ATileOpensItsPageOverTheDashboard) {
    open(routes::healthDashboard(), "HealthDashboardPage");
    ASSERT_TRUE(ui().tapObject("dashboardTile_minis"));
    EXPECT_EQ(topRoute(), "minis");
    ASSERT_EQ(_stack.entries().size(), 2u);
    EXPECT_EQ(_stack.entries()[0].route.name, "movement-health-dashboard");
}

struct CloseCase {
    std::string name;
    Route first;
    QString page;
    QString button;
};

class HubClose : public HubsView, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(HubClose, SendsTheUsageCountersAndLeavesTheModule) {
    const CloseCase& c = GetParam();
    _container.read(usageDataManagerProvider.notifier()).incrementAssessmentsStarted();
    open(c.first, c.page);
    ASSERT_TRUE(ui().tapObject(c.button));

    ASSERT_EQ(_module.channel().sent.size(), 1u);
    EXPECT_EQ(_module.channel().sent[0].method, "receiveResult");
    const auto* usage = std::get_if<std::string>(&_module.channel().sent[0].argument.variant());
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(*usage,
              R"({"assessmentsStarted":1,"assessmentsSubmitted":0,"exercisesViewed":0,"workoutsStarted":0,"workoutsCompleted":0})");
    EXPECT_EQ(_module.leaves(), 1);
    EXPECT_EQ(_stack.entries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Hubs, HubClose,
    ::testing::Values(CloseCase{"Directory", routes::directory(), "DirectoryPage", "closeSdkButton"},
                      CloseCase{"Dashboard", routes::healthDashboard(), "HealthDashboardPage", "customCloseButton"}),
    [](const auto& info) { return info.param.name; });

class HubPageUrl : public ::testing::TestWithParam<std::string> {};

// The navigator must find each hub's view in the module, not fall back to the error screen.
TEST_P(HubPageUrl, PointsAtThePagesOwnView) {
    const QUrl url = Navigator::pageUrl(GetParam());
    EXPECT_TRUE(url.path().endsWith(QString::fromStdString("/" + GetParam() + ".qml"))) << url.toString().toStdString();
    EXPECT_TRUE(QFile::exists(":" + url.path())) << url.toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Hubs, HubPageUrl,
                         ::testing::Values("DirectoryPage", "HealthDashboardPage", "ErrorEmptyKeysPage"));

TEST_F(HubsView, EmptyKeysPageShowsOnlyItsText) {
    open(routes::emptyKeys(), "ErrorEmptyKeysPage");
    QQuickItem* text = ui().findByText("apiKey & userId params are required");
    ASSERT_NE(text, nullptr);
    const QPointF centre = text->mapToScene(QPointF(text->width() / 2, text->height() / 2));
    EXPECT_NEAR(centre.x(), 195, 1);
    EXPECT_NEAR(centre.y(), 422, 1);
    EXPECT_EQ(ui().findAllByType("QQuickMouseArea").size(), 0);
    shot("error_empty_keys");
}

}  // namespace
}  // namespace kinlo
