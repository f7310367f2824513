#include <QAbstractItemModelTester>

#include "kinlo_components/features/assessments/presentation/assessments_provider.h"
#include "kinlo_components/features/assessments/tests/assessment_view_support.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo {
namespace {

using namespace testing;

class AssessmentsPageView : public AssessmentScreens {
protected:
    // The titles of the rows in order, headings marked with "# ".
    std::vector<std::string> shownRows() const {
        QQuickItem* content = ui().findByObjectName("assessmentsContent");
        if (content == nullptr) return {};
        auto* rows = qvariant_cast<QAbstractItemModel*>(content->property("model").value<QObject*>()->property("rows"));
        const QHash<int, QByteArray> roles = rows->roleNames();
        const int kind = roles.key("kind");
        const int title = roles.key("title");
        std::vector<std::string> titles;
        for (int i = 0; i < rows->rowCount(); ++i) {
            const bool heading = rows->index(i, 0).data(kind).toString() == "heading";
            titles.push_back((heading ? "# " : "") + rows->index(i, 0).data(title).toString().toStdString());
        }
        return titles;
    }
    ViewHarness& ui() const { return *_harness; }
};

TEST_F(AssessmentsPageView, LoadsThenShowsTitleCounterHeadingsAndEntries) {
    _backend.holding = true;
    open(routes::directory(), {routes::assessments()});
    ASSERT_TRUE(ui().waitFor([&] { return shown("assessmentsLoading") != nullptr; }));
    EXPECT_EQ(ui().findByText("Assessments"), nullptr);
    ui().waitFor([] { return false; }, 300ms);  // the highlight moves
    shot("catalogue_loading");

    _backend.release();
    ASSERT_TRUE(ui().waitFor([&] { return shown("assessmentsContent") != nullptr; }));
    EXPECT_NE(ui().findByText("Assessments"), nullptr);
    EXPECT_TRUE(waitText("1/6 complete"));
    // Named categories in title case; the unnamed one has no heading.
    EXPECT_TRUE(ui().waitFor([&] { return shownRows().size() == 8; }));
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"# Movement Screens", "Lower Body Screen", "# Quick Checks",
                                                     "Hip Hinge", "Shoulder Reach", "Squat Depth", "Toe Touch",
                                                     "Balance Check"}));
    // Drawn in that order, the heading above its entries.
    ASSERT_TRUE(waitText("Quick Checks"));
    QQuickItem* heading = ui().findByText("Quick Checks");
    QQuickItem* first = ui().findByText("Hip Hinge");
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_LT(heading->mapToScene({}).y(), first->mapToScene({}).y());
    EXPECT_EQ(ui().findByText("movement screens"), nullptr);
    // Only the answered entry carries the badge.
    int badges = 0;
    for (QQuickItem* badge : ui().findAllByObjectName("assessmentEntryComplete")) badges += badge->isVisible();
    EXPECT_EQ(badges, 1);
    QQuickItem* squat = ui().findByObjectName("assessmentsRow_5");
    ASSERT_NE(squat, nullptr);
    EXPECT_TRUE(squat->property("isComplete").toBool());
    EXPECT_EQ(_backend.count("GET /api/v1/assessments"), 1);
    ui().waitFor([] { return false; }, 500ms);  // pictures arrive
    shot("catalogue_content");
}

TEST_F(AssessmentsPageView, AnEmptyBackendShowsTheTitleAndZeroOfZero) {
    _backend.sample.assessments = Json::array();
    _backend.sample.values = Json::array();
    _backend.sample.dimensions = Json{{"assessment_series", Json::array()}, {"assessment_categories", Json::array()}};
    open(routes::directory(), {routes::assessments()});
    ASSERT_TRUE(waitText("0/0 complete"));
    EXPECT_NE(ui().findByText("Assessments"), nullptr);
    EXPECT_EQ(ui().findByObjectName("assessmentsRow_0"), nullptr);
    shot("catalogue_empty");
}

struct EntryTap {
    std::string name;
    int row;
    std::string route;
    std::string argument;
    std::int64_t id;
};

void PrintTo(const EntryTap& tap, std::ostream* os) { *os << tap.name; }

class AssessmentsEntryTap : public AssessmentsPageView, public ::testing::WithParamInterface<EntryTap> {};

// Every tap counts a start before the entry's page opens, complete entries included.
TEST_P(AssessmentsEntryTap, CountsTheStartThenOpensTheEntrysPage) {
    const EntryTap& tap = GetParam();
    open(routes::directory(), {routes::assessments()});
    ASSERT_TRUE(ui().waitFor([&] { return shownRows().size() == 8; }));
    QQuickItem* list = ui().findByObjectName("assessmentsList");
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, tap.row), Q_ARG(int, 1 /* ListView.Center */));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(ui().waitFor([&] { return (row = ui().findByObjectName(QString("assessmentsRow_%1").arg(tap.row))) != nullptr; }));
    ASSERT_TRUE(ui().waitForFrame());
    ASSERT_TRUE(ui().tap(row));
    ASSERT_TRUE(waitTop(tap.route)) << _module.topRoute();
    EXPECT_EQ(usage().assessmentsStarted, 1);
    const auto& arguments = stack().top()->route.arguments;
    ASSERT_TRUE(arguments.count(tap.argument));
    EXPECT_EQ(*arguments.at(tap.argument).get<std::int64_t>(), tap.id);
}

INSTANTIATE_TEST_SUITE_P(Entries, AssessmentsEntryTap,
                         ::testing::Values(EntryTap{"SingleAssessment", 3, "assessment", "assessmentId", 1},
                                           EntryTap{"CompleteAssessment", 5, "assessment", "assessmentId", 3},
                                           EntryTap{"Series", 1, "assessment-series", "serieId", 10},
                                           EntryTap{"UnnamedCategorySeries", 7, "assessment-series", "serieId", 20}),
                         [](const auto& info) { return info.param.name; });

// Rows that scroll out are handed other entries: each row shows its own entry's title and badge,
// and a tap opens its own entry.
TEST_F(AssessmentsPageView, RowsHandedOnWhileScrollingShowAndOpenTheirOwnEntry) {
    Json many = Json::array();
    Json stored = Json::array();
    for (int id = 1; id <= 60; ++id) {
        many.push_back(assessment(id, "Check " + std::to_string(id), "Drop-down",
                                  {{"assessment_thumbnail", mediaUrl("squat.jpg")}}));
        if (id % 7 == 0)
            stored.push_back(Json{{"id", 900 + id}, {"user_id", "user-1"}, {"kinlo_user_id", 9}, {"partner_id", 1},
                                  {"assessment_id", id}, {"value", "1"}, {"left_value", nullptr},
                                  {"right_value", nullptr}});
    }
    _backend.sample.assessments = many;
    _backend.sample.values = stored;
    _backend.sample.dimensions = Json{{"assessment_series", Json::array()}, {"assessment_categories", Json::array()}};
    open(routes::directory(), {routes::assessments()});
    ASSERT_TRUE(ui().waitFor([&] { return shownRows().size() == 60; }));
    QQuickItem* list = ui().findByObjectName("assessmentsList");
    ASSERT_NE(list, nullptr);
    // Down to the end a screen at a time, so that every row on the way is made or handed on.
    for (double y = 0; y < list->property("contentHeight").toDouble(); y += list->height() / 2) {
        list->setProperty("contentY", y);
        ASSERT_TRUE(ui().waitForFrame());
    }
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(ui().waitForFrame());
    int checked = 0;
    for (int row = 0; row < 60; ++row) {
        QQuickItem* item = shown(QString("assessmentsRow_%1").arg(row));
        if (item == nullptr) continue;
        const QPointF at = item->mapToItem(list, {0, 0});
        if (at.y() < 0 || at.y() + item->height() > list->height()) continue;
        QQuickItem* title = nullptr;
        QQuickItem* badge = nullptr;
        for (QQuickItem* candidate : ui().findAllByObjectName("assessmentEntryTitle"))
            if (item->isAncestorOf(candidate)) title = candidate;
        for (QQuickItem* candidate : ui().findAllByObjectName("assessmentEntryComplete"))
            if (item->isAncestorOf(candidate)) badge = candidate;
        ASSERT_NE(title, nullptr);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(title->property("text").toString(), QString("Check %1").arg(row + 1));
        EXPECT_EQ(badge->isVisible(), (row + 1) % 7 == 0) << "row " << row;
        ++checked;
    }
    EXPECT_GE(checked, 3);
    QQuickItem* last = shown("assessmentsRow_55");
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(ui().tap(last));
    ASSERT_TRUE(waitTop("assessment")) << _module.topRoute();
    EXPECT_EQ(*stack().top()->route.arguments.at("assessmentId").get<std::int64_t>(), 56);
}

TEST_F(AssessmentsPageView, AReloadKeepsTheListWhileTheCounterShowsZero) {
    open(routes::directory(), {routes::assessments()});
    ASSERT_TRUE(waitText("1/6 complete"));
    auto* rows = qvariant_cast<QAbstractItemModel*>(
        ui().findByObjectName("assessmentsContent")->property("model").value<QObject*>()->property("rows"));
    ASSERT_NE(rows, nullptr);
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // As after a submission: the catalogue is marked stale and reloads.
    _backend.holding = true;
    _backend.sample.values.push_back(Json{{"id", 901}, {"user_id", "user-1"}, {"kinlo_user_id", 9}, {"partner_id", 1},
                                          {"assessment_id", 1}, {"value", "3"}, {"left_value", nullptr},
                                          {"right_value", nullptr}});
    _module.container().invalidate(assessmentsProvider);
    ASSERT_TRUE(waitText("0/0 complete"));
    EXPECT_NE(shown("assessmentsContent"), nullptr);
    EXPECT_EQ(shown("assessmentsLoading"), nullptr);
    EXPECT_EQ(shownRows().size(), 8u);

    _backend.release();
    ASSERT_TRUE(waitText("2/6 complete"));
    EXPECT_TRUE(ui().waitFor([&] { return ui().findByObjectName("assessmentsRow_3")->property("isComplete").toBool(); }));
}

TEST_F(AssessmentsPageView, ANewUserShowsTheLoadingListAgain) {
    open(routes::directory(), {routes::assessments()});
    ASSERT_TRUE(waitText("1/6 complete"));
    _backend.holding = true;
    _module.container()
        .read(moduleKeysManagerProvider.notifier())
        .updateModuleKeys({.apiBaseUrl = kBackend, .apiKey = "k", .userId = "user-2"});
    ASSERT_TRUE(ui().waitFor([&] { return shown("assessmentsLoading") != nullptr; }));
    _backend.release();
    ASSERT_TRUE(ui().waitFor([&] { return shown("assessmentsContent") != nullptr; }));
    EXPECT_NE(_backend.requests.back().url.find("user_id=user-2"), std::string::npos);
}

struct BadCatalogue {
    std::string name;
    std::string request;
    int status;
    std::string body;
};

void PrintTo(const BadCatalogue& bad, std::ostream* os) { *os << bad.name; }

class AssessmentsBadCatalogue : public AssessmentsPageView, public ::testing::WithParamInterface<BadCatalogue> {};

// Whatever fails, the error screen shows without the failure's text, and the module goes on.
TEST_P(AssessmentsBadCatalogue, ShowsTheErrorScreenAndGoBackReturns) {
    const BadCatalogue& bad = GetParam();
    _backend.overrides[bad.request] = {bad.status, bad.body};
    open(routes::directory(), {routes::assessments()});
    ASSERT_TRUE(waitText("Something went wrong."));
    EXPECT_EQ(ui().findByText("Assessments"), nullptr);
    const QStringList leaked = ui().visibleTextsContaining(failureTextParts(QString::fromStdString(bad.body), bad.status));
    EXPECT_TRUE(leaked.isEmpty()) << leaked.join(" | ").toStdString();
    shot("catalogue_error_" + QString::fromStdString(bad.name));
    ASSERT_TRUE(ui().tapText("GO BACK"));
    EXPECT_TRUE(waitTop("directory"));
    EXPECT_EQ(_module.leaves(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, AssessmentsBadCatalogue,
    ::testing::Values(
        BadCatalogue{"NotJson", "GET /api/v1/assessments", 200, "<html>Bad gateway</html>"},
        BadCatalogue{"UnknownAssessmentType", "GET /api/v1/assessments", 200,
                     Json{{"result", Json::array({assessment(1, "Hip Hinge", "Slider")})}}.dump()},
        BadCatalogue{"DimensionsStatus500", "GET /api/v1/assessments_dimensions", 500, "oops"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kinlo
