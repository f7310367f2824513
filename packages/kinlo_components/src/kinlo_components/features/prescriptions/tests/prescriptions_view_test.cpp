#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include "kinlo_components/features/prescription/tests/prescription_view_support.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo::testing {
namespace {

class PrescriptionsListView : public PrescriptionScreens {
protected:
    void openList() { open(routes::prescriptions()); }
};

TEST_F(PrescriptionsListView, ShowsThePlaceholderWhileTheListLoads) {
    _backend.holding = true;
    serve(Json::array({segment(1, "Neck", Json::array({prescribed(1, "Neck Turns", 8, "neck")}))}));
    openList();
    ASSERT_TRUE(waitShown("prescriptionsLoading"));
    EXPECT_EQ(ui().findByText("Prescriptions"), nullptr);
    ui().waitFor([] { return false; }, 300ms);
    shot("list-loading");
    _backend.release();
    EXPECT_TRUE(waitShown("prescriptionsContent"));
    EXPECT_EQ(shown("prescriptionsLoading"), nullptr);
}

TEST_F(PrescriptionsListView, AFailedListShowsTheErrorScreen) {
    _backend.on(kListPath, 500, R"({"error":"down"})");
    openList();
    EXPECT_TRUE(waitText("Something went wrong."));
    EXPECT_EQ(shown("prescriptionsContent"), nullptr);
}

TEST_F(PrescriptionsListView, SegmentsWithoutExercisesShowTheEmptyTexts) {
    serve(Json::array({segment(1, "Neck", Json::array()), segment(2, "Knees", Json::array())}));
    openList();
    ASSERT_TRUE(waitShown("prescriptionsEmpty"));
    EXPECT_NE(ui().findByText("Prescriptions"), nullptr);
    EXPECT_NE(ui().findByText("Assessment-driven exercises curated for you. Try each one for a minute, or more!"),
              nullptr);
    EXPECT_NE(ui().findByText(QString::fromUtf8("You won't have any prescriptions\u2026 yet!")), nullptr);
    EXPECT_NE(ui().findByText("Complete your assessments to get exercises prescribed for you."), nullptr);
    EXPECT_EQ(ui().findByText("NECK"), nullptr);
    shot("list-empty");
}

TEST_F(PrescriptionsListView, GroupsBySegmentWithUpperCasedLabelsAndNumbersTilesAcrossSegments) {
    serve(Json::array(
        {segment(1, "Lower back", Json::array({prescribed(11, "Cat Cow", 45, "back"), prescribed(12, "Plank", 30, "plank")})),
         segment(2, "Neck", Json::array({prescribed(13, "Neck Turns", 8, "neck"),
                                         prescribed(14, "Chin Tucks", 20, "neck", {{"exercise_image", ""}})}))}));
    openList();
    ASSERT_TRUE(waitShown("prescriptionsContent"));
    EXPECT_TRUE(waitText("LOWER BACK"));
    EXPECT_NE(ui().findByText("NECK"), nullptr);
    EXPECT_EQ(ui().findByText("Lower back"), nullptr);
    // The counter runs on across segments: the flattened list's positions.
    const std::vector<std::pair<QString, QString>> tiles = {
        {"prescribedExercise_0", "Cat Cow"}, {"prescribedExercise_1", "Plank"},
        {"prescribedExercise_2", "Neck Turns"}, {"prescribedExercise_3", "Chin Tucks"}};
    for (const auto& [name, title] : tiles) {
        QQuickItem* tile = ui().findByObjectName(name);
        ASSERT_NE(tile, nullptr) << name.toStdString();
        EXPECT_EQ(tile->property("title").toString(), title);
        EXPECT_EQ(tile->width(), 150);
    }
    // A tile without a picture shows the stand-in; the others load theirs.
    EXPECT_TRUE(waitText("No image found"));
    ui().waitFor([] { return false; }, 500ms);
    shot("list-content");

    ASSERT_TRUE(ui().tap(ui().findByObjectName("prescribedExercise_3")));
    ASSERT_TRUE(waitTop("prescription"));
    const auto& route = _module.stack().top()->route;
    EXPECT_EQ(*route.arguments.at("prescribedExerciseId").get<std::int64_t>(), 14);
    EXPECT_EQ(*route.arguments.at("index").get<std::int64_t>(), 3);
}

}  // namespace
}  // namespace kinlo::testing
