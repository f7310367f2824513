#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_testing/fake_http_transport.h"
#include "kinlo_components/features/health_score/domain/user_body_flag.h"
#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_components/navigation/navigation_stack.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_qt/qt_scheduler.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_runtime/state/container.h"
#include "kinlo_components/theme/ui/theme_model.h"
#include "kinlo_view_testing/ui/test_module.h"
#include "kinlo_view_testing/ui/view_harness.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo {
namespace {

using namespace std::chrono_literals;
using testing::ViewHarness;

std::string scoreBody(int score) {
    return R"({"success": true, "result": {"movement_health_score": )" + std::to_string(score) + "}}";
}

std::string flagsBody(const std::vector<UserBodyFlag>& flags) {
    nlohmann::ordered_json result = nlohmann::ordered_json::array();
    for (const auto& flag : flags) result.push_back(flag.toJson());
    return R"({"success": true, "result": )" + result.dump() + "}";
}

std::vector<UserBodyFlag> segments(int count) {
    const char* names[] = {"Neck", "Shoulders", "Upper Back", "Lower Back", "Hips", "Knees", "Ankles"};
    std::vector<UserBodyFlag> flags;
    const char* statuses[] = {"RED", "GREEN", "YELLOW"};
    for (int i = 0; i < count; ++i) flags.push_back({i + 1, statuses[i % 3], names[i % 7]});
    return flags;
}

// The page opened from the dashboard on the module's real navigator, container and page stack.
// The backend answers through a transport whose replies wait for `answer()`.
class HealthScoreView : public ::testing::Test {
protected:
    void SetUp() override {
        ViewHarness::ensureApp();
        _container.read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys({.apiBaseUrl = "http://backend.test", .apiKey = "k", .userId = "user-1"});
    }
    void TearDown() override {
        _harness.reset();
    }

    void open() {
        _stack.reset(routes::healthDashboard());
        _stack.push(routes::healthScore());
        _harness = std::make_unique<ViewHarness>(_module);
        ASSERT_TRUE(_harness->loadComponent("HealthScorePage", "objectName: \"health-score\""))
            << _harness->errors().toStdString();
    }

    // Lets every scripted reply arrive.
    void answer() {
        for (int i = 0; i < 4; ++i) _backend.advance(1ms);
    }

    void openWith(int score, const std::vector<UserBodyFlag>& flags) {
        _http.reply(200, scoreBody(score));
        _http.reply(200, flagsBody(flags));
        open();
        answer();
        ASSERT_TRUE(ui().waitFor([&] { return ui().findByObjectName("healthScoreContent") != nullptr; }));
    }

    // The labels of the listed flags, top to bottom.
    std::vector<std::string> shownLabels() const {
        std::vector<std::pair<qreal, std::string>> rows;
        QQuickItem* list = _harness->findByObjectName("healthScoreFlags");
        if (list == nullptr) return {};
        for (QQuickItem* row : list->childItems()) {
            if (!row->objectName().startsWith("healthScoreFlag_")) continue;
            rows.emplace_back(row->y(),
                              row->property("label").toString().toStdString());
        }
        std::ranges::sort(rows);
        std::vector<std::string> labels;
        for (auto& [y, label] : rows) labels.push_back(label);
        return labels;
    }

    static std::vector<std::string> labelsOf(const std::vector<UserBodyFlag>& flags) {
        std::vector<std::string> labels;
        for (const auto& flag : flags) labels.push_back(flag.label);
        return labels;
    }

    QVariant itemProperty(const QString& objectName, const char* name) const {
        return testing::property(_harness->findByObjectName(objectName), name);
    }

    void shot(const QString& name) { EXPECT_FALSE(_harness->screenshot("health_score/" + name).isEmpty()); }
    ViewHarness& ui() { return *_harness; }

    ManualScheduler _backend;
    FakeHttpTransport _http{_backend, 1ms};
    testing::TestModule _module{&_http};
    Container& _container = _module.container();
    NavigationStack& _stack = _module.stack();
    ThemeModel& _theme = _module.theme();
    std::unique_ptr<ViewHarness> _harness;
};

TEST_F(HealthScoreView, ShowsThePlaceholderUntilBothAnswersArrive) {
    _http.reply(200, scoreBody(72));
    _http.reply(200, flagsBody(segments(4)));
    open();
    ASSERT_NE(ui().findByObjectName("healthScoreLoading"), nullptr);
    EXPECT_EQ(ui().findByText("Health Score"), nullptr);
    ui().waitFor([] { return false; }, 300ms);  // let the highlight move
    shot("loading");

    _backend.advance(1ms);  // the score only: still loading
    ASSERT_TRUE(ui().waitForFrame());
    EXPECT_NE(ui().findByObjectName("healthScoreLoading"), nullptr);

    _backend.advance(1ms);
    EXPECT_TRUE(ui().waitFor([&] { return ui().findByObjectName("healthScoreContent") != nullptr; }));
    EXPECT_EQ(ui().findByObjectName("healthScoreLoading"), nullptr);
}

TEST_F(HealthScoreView, FourFlagsAreAllListedWithoutSeeAll) {
    std::vector<UserBodyFlag> flags = segments(3);
    flags.push_back({9, "BLUE", "Wrists"});
    openWith(72, flags);

    EXPECT_NE(ui().findByText("Health Score"), nullptr);
    QQuickItem* score = ui().findByText("72");
    QQuickItem* outOf = ui().findByText("/100");
    ASSERT_NE(score, nullptr);
    ASSERT_NE(outOf, nullptr);
    EXPECT_LT(score->mapToScene({}).y(), outOf->mapToScene({}).y());
    EXPECT_NE(ui().findByText("Body Segments"), nullptr);
    EXPECT_EQ(ui().findByText("SEE ALL"), nullptr);
    EXPECT_TRUE(ui().waitFor([&] { return shownLabels() == labelsOf(flags); }));
    EXPECT_EQ(shownLabels(), labelsOf(flags));

    // Rows alternate beige and white; squares follow the status, black for an unknown one.
    const std::vector<QColor> rowColours = {_theme.kinloBeige(), Qt::white, _theme.kinloBeige(), Qt::white};
    const std::vector<QColor> squares = {QColor("#F05449"), QColor("#38BFA7"), QColor("#F1E643"), Qt::black};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(itemProperty(QString("healthScoreFlag_%1").arg(i), "color").value<QColor>(), rowColours[i])
            << i;
        EXPECT_EQ(itemProperty(QString("healthScoreStatus_%1").arg(i), "color").value<QColor>(), squares[i])
            << i;
    }

    // The ring fills to 72 of 100.
    EXPECT_TRUE(ui().waitFor(
        [&] { return std::abs(itemProperty("healthScoreRing", "progress").toDouble() - 0.72) < 1e-9; }));
    EXPECT_EQ(itemProperty("healthScoreCard", "width").toDouble(), 275);
    EXPECT_EQ(itemProperty("healthScoreCard", "height").toDouble(), 235);
    shot("four_flags");
}

TEST_F(HealthScoreView, SeeAllListsEveryFlagAndSeeLessFoldsBack) {
    const auto flags = segments(5);
    openWith(48, flags);
    // The flag rows stay a well-formed list model through every change below.
    auto* model = qvariant_cast<QAbstractItemModel*>(
        ui().findByObjectName("healthScoreContent")->property("model").value<QObject*>()->property("flags"));
    ASSERT_NE(model, nullptr);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::vector<UserBodyFlag> firstThree(flags.begin(), flags.begin() + 3);
    EXPECT_TRUE(ui().waitFor([&] { return shownLabels() == labelsOf(firstThree); }));
    EXPECT_EQ(shownLabels(), labelsOf(firstThree));
    ASSERT_NE(ui().findByText("SEE ALL"), nullptr);
    // A text button's label: the label-large role.
    EXPECT_EQ(ui().findByText("SEE ALL")->property("font").value<QFont>().pixelSize(), _theme.labelLarge().pixelSize());
    EXPECT_TRUE(ui().waitFor(
        [&] { return std::abs(itemProperty("healthScoreRing", "progress").toDouble() - 0.48) < 1e-9; }));
    shot("five_flags_collapsed");

    ASSERT_TRUE(ui().tapText("SEE ALL"));
    // Rows are placed a frame after the list changes: wait until they stand in order.
    EXPECT_TRUE(ui().waitFor([&] { return shownLabels() == labelsOf(flags); }));
    EXPECT_EQ(shownLabels(), labelsOf(flags));
    EXPECT_NE(ui().findByText("SEE LESS"), nullptr);
    EXPECT_EQ(ui().findByText("SEE ALL"), nullptr);
    // The header folds away and the card shrinks, over the transition.
    EXPECT_TRUE(ui().waitFor([&] {
        return itemProperty("healthScoreCard", "height").toDouble() == 180 &&
               itemProperty("healthScoreHeader", "visible").toBool() == false;
    }));
    EXPECT_EQ(itemProperty("healthScoreCard", "width").toDouble(), 200);
    EXPECT_EQ(itemProperty("healthScoreRing", "width").toDouble(), 130);
    shot("five_flags_expanded");

    ASSERT_TRUE(ui().tapText("SEE LESS"));
    // Rows are placed a frame after the list changes: wait until they stand in order.
    EXPECT_TRUE(ui().waitFor([&] { return shownLabels() == labelsOf(firstThree); }));
    EXPECT_EQ(shownLabels(), labelsOf(firstThree));
    EXPECT_NE(ui().findByText("SEE ALL"), nullptr);
    EXPECT_TRUE(ui().waitFor([&] { return itemProperty("healthScoreCard", "height").toDouble() == 235; }));
}

TEST_F(HealthScoreView, ANewUserReloadsThePageCollapsed) {
    openWith(60, segments(6));
    ASSERT_TRUE(ui().tapText("SEE ALL"));
    ASSERT_TRUE(ui().waitFor([&] { return shownLabels().size() == 6; }));

    _http.reply(200, scoreBody(15));
    _http.reply(200, flagsBody(segments(7)));
    _container.read(moduleKeysManagerProvider.notifier())
        .updateModuleKeys({.apiBaseUrl = "http://backend.test", .apiKey = "k", .userId = "user-2"});
    ASSERT_TRUE(ui().waitFor([&] { return ui().findByObjectName("healthScoreLoading") != nullptr; }));
    answer();

    ASSERT_TRUE(ui().waitFor([&] { return ui().findByText("15") != nullptr; }));
    EXPECT_EQ(shownLabels().size(), 3u);
    EXPECT_NE(ui().findByText("SEE ALL"), nullptr);
    EXPECT_NE(ui().findByText("Health Score"), nullptr);
    EXPECT_NE(_http.lastRequest().url.find("user_id=user-2"), std::string::npos);
}

TEST_F(HealthScoreView, AFailedCallShowsTheErrorScreenAndGoBackClosesThePage) {
    _http.reply(200, R"({"success": false})");
    open();
    answer();
    ASSERT_TRUE(ui().waitFor([&] { return ui().findByText("Something went wrong.") != nullptr; }));
    // The failure's text is never shown, not even in part.
    const QStringList leaked =
        ui().visibleTextsContaining(testing::failureTextParts(R"({"success": false})", 200, {"getUserHealthScore"}));
    EXPECT_TRUE(leaked.isEmpty()) << leaked.join(" | ").toStdString();
    EXPECT_EQ(_http.requests().size(), 1u);
    shot("error");

    ASSERT_TRUE(ui().tapText("GO BACK"));
    ASSERT_NE(_stack.top(), nullptr);
    EXPECT_EQ(_stack.top()->route.name, routes::healthDashboard().name);
}

}  // namespace
}  // namespace kinlo
