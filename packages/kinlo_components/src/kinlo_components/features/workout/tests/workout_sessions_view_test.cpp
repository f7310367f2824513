/*
 * Checks the "Your Sessions" page, the audio settings rows and the rounded pictures. For the page,
 * a test first sets the module keys with or without categories, then opens it with two queued
 * replies, the recommended templates and the full list. The categories decide between a plain grid
 * and a recommended list with category rows. Taps are judged by the selected workout id and the
 * top route. The audio and picture tests skip those steps and load a small piece of QML directly.
 */
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickView>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kinlo_components/features/workout/tests/audio_settings_rows.h"
#include "kinlo_components/features/workout/domain/workout_template.h"
#include "kinlo_components/features/workout/presentation/audio_settings_controller.h"
#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_view_testing/ui/test_module.h"
#include "kinlo_view_testing/ui/view_harness.h"
#include "workout_fixture.h"

// Links the static QML plugin into this test executable, so that "import Kinlo" resolves at run
// time.
Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo {
namespace {

using namespace std::chrono_literals;
using namespace workout_testing;
using testing::ViewHarness;

// Fills in just what the tests vary. The fixed duration of 10 is what the cards show as "10 min".
WorkoutTemplate templateOf(std::int64_t id, std::string name, std::vector<std::string> tags,
                           std::string image = "") {
    WorkoutTemplate t;
    t.id = id;
    t.name = std::move(name);
    t.tags = std::move(tags);
    t.duration = 10;
    t.description = "Short and sweet.";
    t.linkToImage = std::move(image);
    return t;
}

std::string listBody(const std::vector<WorkoutTemplate>& templates) {
    // Created explicitly as an array, so that no templates give "[]"; a default-made JSON value
    // would be written as null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& t : templates) list.push_back(t.toJson());
    return envelope(list.dump());
}

// "Your Sessions" on the module's real navigator and container, the backend a fake.
class SessionsView : public ::testing::Test {
protected:
    void SetUp() override { ViewHarness::ensureApp(); }
    void TearDown() override { _harness.reset(); }

    // Has to run before open(), since the categories shape the page. A null value leaves the field
    // of the update unset, which stands for a module without categories.
    void configure(nlohmann::ordered_json categories) {
        ModuleKeysUpdate update{.apiBaseUrl = kBase, .apiKey = "k", .userId = "user-1"};
        if (!categories.is_null())
            update.workoutCategories = std::make_shared<const nlohmann::ordered_json>(std::move(categories));
        _module.container().read(moduleKeysManagerProvider.notifier()).updateModuleKeys(update);
    }

    void open(const std::vector<WorkoutTemplate>& recommended, const std::vector<WorkoutTemplate>& all) {
        // The replies are told apart by their order alone: the recommended list first, the full
        // list second.
        _http.reply(200, listBody(recommended));
        _http.reply(200, listBody(all));
        _module.stack().reset(routes::sessions());
        _harness = std::make_unique<ViewHarness>(_module);
        ASSERT_TRUE(_harness->loadComponent("SessionsPage")) << _harness->errors().toStdString();
        // The content appears once both lists are in, and the replies need backend time to arrive,
        // so each poll moves the clock by 1 ms. The frame awaited afterwards lets positions be
        // laid out before a test measures them.
        ASSERT_TRUE(ui().waitFor([&] {
            _backend.advance(1ms);
            return ui().findByObjectName("sessionsContent") != nullptr;
        }));
        ui().waitForFrame();
    }

    ViewHarness& ui() { return *_harness; }
    void shot(const QString& name) { EXPECT_FALSE(_harness->screenshot("workout/" + name).isEmpty()); }

    // Built from the scheduler up to the harness and destroyed in reverse, so the window goes
    // before the module and the module before its transport.
    ManualScheduler _backend;
    FakeHttpTransport _http{_backend, 1ms};
    testing::TestModule _module{&_http};
    std::unique_ptr<ViewHarness> _harness;
};

const std::vector<WorkoutTemplate> kRecommended = {
    templateOf(1, "Morning Mobility", {"recommended", "mobility"}),
    templateOf(2, "Desk Break", {"recommended", "desk"})};
// Holds the edge cases for the category test: "Big Legs" has a tag that differs from "legs" by its
// capital alone, and "Core Express" has two tags and so falls in two rows.
const std::vector<WorkoutTemplate> kAll = {
    templateOf(1, "Morning Mobility", {"recommended", "mobility"}),
    templateOf(2, "Desk Break", {"recommended", "desk"}), templateOf(3, "Leg Day", {"legs"}),
    templateOf(4, "Big Legs", {"Legs"}), templateOf(5, "Core Express", {"core", "legs"})};

TEST_F(SessionsView, WithoutCategoriesEveryTemplateIsInTheGridAndNoRecommendedList) {
    configure(nullptr);
    open(kRecommended, kAll);
    ASSERT_NE(ui().findByText("Your Sessions"), nullptr);
    for (const auto& t : kAll) EXPECT_NE(ui().findByText(QString::fromStdString(t.name)), nullptr) << t.name;
    EXPECT_TRUE(ui().visibleTextsContaining({"Recommended for you"}).isEmpty());
    // Two columns: the first two items side by side, the third below the first.
    const auto items = ui().findAllByObjectName("workoutItem");
    ASSERT_EQ(items.size(), 5);
    // Equal y and a growing x put items 0 and 1 in one row; item 2, with the x of item 0 and a
    // larger y, starts the next.
    EXPECT_EQ(items[0]->mapToScene({}).y(), items[1]->mapToScene({}).y());
    EXPECT_LT(items[0]->mapToScene({}).x(), items[1]->mapToScene({}).x());
    EXPECT_EQ(items[2]->mapToScene({}).x(), items[0]->mapToScene({}).x());
    EXPECT_GT(items[2]->mapToScene({}).y(), items[0]->mapToScene({}).y());
    // Inset 24 each side and 8 between the columns: 167-wide cells, each 160-wide picture in the
    // middle of its cell.
    const auto pictures = ui().findAllByObjectName("workoutItemPicture");
    ASSERT_EQ(pictures.size(), 5);
    // Column 0 gives 24 + 3.5 = 27.5 and column 1 gives 24 + 175 + 3.5 = 202.5. The tolerance of
    // 0.5 accepts the whole pixel on either side. Insets, cells and gap add up to a width of 390.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pictures[i]->width(), 160);
        // Centred on whole pixels.
        EXPECT_NEAR(pictures[i]->mapToScene({}).x(), 24 + i * (167 + 8) + (167 - 160) / 2.0, 0.5)
            << "column " << i;
    }
    shot("sessions_grid");

    // A tap chooses the template and opens the loading page.
    ASSERT_TRUE(ui().tap(items[2]));
    // The grid keeps the order of the reply, so the third item is "Leg Day" with id 3.
    EXPECT_EQ(_module.container().read(selectedWorkoutIdProvider), std::optional<std::int64_t>(3));
    EXPECT_EQ(_module.topRoute(), "buildr-session-loading");
}

TEST_F(SessionsView, CategoriesShowTheRecommendedListAndOneRowPerMatchedCategory) {
    configure(nlohmann::ordered_json::parse(
        R"([{"name": "Legs", "tags": ["legs"]}, {"name": "Nothing here", "tags": ["yoga"]}, {"name": "Core", "tags": ["core"]}])"));
    // "Legs" matches templates 3 and 5, "Core" matches 5, and "Nothing here" matches none and
    // therefore gets no row.
    open(kRecommended, kAll);
    ASSERT_NE(ui().findByText("Recommended for you"), nullptr);
    EXPECT_NE(ui().findByText("Legs"), nullptr);
    EXPECT_NE(ui().findByText("Core"), nullptr);
    EXPECT_TRUE(ui().visibleTextsContaining({"Nothing here"}).isEmpty());
    // Tags match exactly: "Big Legs" (tagged Legs) is in no row; "Core Express" is in both.
    EXPECT_TRUE(ui().visibleTextsContaining({"Big Legs"}).isEmpty());
    EXPECT_EQ(ui().findAllByObjectName("workoutRecommendedItem").size(), 2);
    EXPECT_NE(ui().findByText("10 min"), nullptr);
    shot("sessions_categories");
}

// The whole tile opens its session: a tap on the name under the picture too.
struct TitleTap {
    const char* name;
    bool categories;
    const char* title;
    std::int64_t templateId;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TitleTap. Failures then print the case's name in place of its raw bytes.
void PrintTo(const TitleTap& c, std::ostream* os) { *os << c.name; }

class SessionsTitleTap : public SessionsView, public ::testing::WithParamInterface<TitleTap> {};

TEST_P(SessionsTitleTap, ATapOnATilesNameOpensItsSession) {
    const TitleTap& c = GetParam();
    // The default-made JSON value is null, which configure() takes as no categories, and so the
    // grid is shown.
    configure(c.categories ? nlohmann::ordered_json::parse(R"([{"name": "Legs", "tags": ["legs"]}])")
                           : nlohmann::ordered_json());
    open(kRecommended, kAll);
    // The name may be on screen twice, as "Core Express" is in a page with matching rows, but each
    // copy leads to the same id. "Desk Break" has no tag of the category, so it appears in the
    // recommended card.
    QQuickItem* title = ui().findByText(c.title);
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(ui().tap(title));
    EXPECT_EQ(_module.container().read(selectedWorkoutIdProvider), std::optional<std::int64_t>(c.templateId));
    EXPECT_EQ(_module.topRoute(), "buildr-session-loading");
}

// The lambda turns the case name into the test's suffix, which must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sessions, SessionsTitleTap,
                         ::testing::Values(TitleTap{"GridTile", false, "Leg Day", 3},
                                           TitleTap{"CategoryRowTile", true, "Core Express", 5},
                                           TitleTap{"RecommendedCard", true, "Desk Break", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A recommended session without picture: the 72 x 72 placeholder shows its mark, and any words it
// shows stay on one line inside the box.
TEST_F(SessionsView, ARecommendedSessionWithoutPictureHasAPlaceholderThatFitsItsBox) {
    configure(nlohmann::ordered_json::parse(R"([{"name": "Legs", "tags": ["legs"]}])"));
    open(kRecommended, kAll);
    const auto cards = ui().findAllByObjectName("workoutRecommendedItem");
    ASSERT_FALSE(cards.isEmpty());
    const QList<QQuickItem*> placeholders = cards.front()->findChildren<QQuickItem*>("emptyImage");
    ASSERT_EQ(placeholders.size(), 1);
    QQuickItem* box = placeholders.front();
    EXPECT_EQ(box->width(), 72);
    EXPECT_EQ(box->height(), 72);
    const QRectF inside(0, 0, box->width(), box->height());
    bool markShown = false;
    // Looks at the visible descendants, whatever their depth. An image type drawn at least 24 wide
    // counts as the mark; an item with a lineCount property is taken for text.
    for (QQuickItem* child : box->findChildren<QQuickItem*>()) {
        if (!child->isVisible() || child->opacity() == 0) continue;
        const QRectF drawn = child->mapRectToItem(box, QRectF(0, 0, child->width(), child->height()));
        if (QString(child->metaObject()->className()).contains("Image") && drawn.width() >= 24) markShown = true;
        if (child->property("lineCount").isValid()) {
            const QString text = child->property("text").toString();
            EXPECT_EQ(child->property("lineCount").toInt(), 1) << text.toStdString();
            // Measures the painted size, since text can run past the bounds of its own item, and
            // maps it into the box before comparing.
            const QRectF painted = child->mapRectToItem(
                box, QRectF(0, 0, child->property("paintedWidth").toReal(), child->property("paintedHeight").toReal()));
            EXPECT_TRUE(inside.contains(painted)) << text.toStdString();
        }
    }
    EXPECT_TRUE(markShown);
    shot("sessions_recommended_without_picture");
}

TEST_F(SessionsView, NothingToListSaysSo) {
    configure(nullptr);
    // Both lists arrive, but empty: this is the page after a successful load, not one that is
    // still waiting.
    open({}, {});
    EXPECT_NE(ui().findByText(QString::fromUtf8("You don\u2019t have any sessions yet!")), nullptr);
    shot("sessions_empty");
}

// The workout's audio settings, loaded alone: the rows flip the workout's flags.
TEST_F(SessionsView, AudioSettingsRowsFlipTheWorkoutFlags) {
    _harness = std::make_unique<ViewHarness>(_module);
    ASSERT_TRUE(
        _harness->loadQml("import QtQuick\nimport Kinlo\nRectangle { color: \"white\"; AudioSettingsContent "
                          "{ width: 342; anchors.centerIn: parent } }"))
        << _harness->errors().toStdString();
    EXPECT_NE(ui().findByText("Audio Settings"), nullptr);
    EXPECT_NE(ui().findByText(QString::fromUtf8(
                  "Select the types of audio you\u2019d like to hear during each exercise.")),
              nullptr);
    EXPECT_NE(ui().findByText("Confirm"), nullptr);
    shot("audio_settings");
    // Each row flips its own flag only and shows it; a second tap turns it back on.
    expectEachRowFlipsItsOwnFlag(ui(), [&] { return _module.container().read(audioSettingsControllerProvider); });
}

// Every picture is one red square, as the cached picture provider would hand it over.
class RedPictures final : public QQuickImageProvider {
public:
    RedPictures() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString&, QSize* size, const QSize&) override {
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(Qt::red);
        if (size) *size = image.size();
        return image;
    }
};

// The session pictures have rounded corners: the grid tile's medium, the recommended card's small,
// and the exercise row's rounded 64 x 64 image.
TEST_F(SessionsView, PicturesHaveRoundedCorners) {
    _harness = std::make_unique<ViewHarness>(_module);
    // The engine takes ownership of the provider, so it is not deleted here. It has to be
    // registered before the QML is loaded, because the images ask for it at once.
    _harness->view().engine()->addImageProvider("kinlocache", new RedPictures);
    ASSERT_TRUE(_harness->loadQml(R"(import QtQuick
import Kinlo
Rectangle {
  color: "white"
  Column {
    x: 20; y: 20; spacing: 20
    WorkoutItem { workout: ({name: "Tile", imageUrl: "http://pictures.test/a.png", templateId: 1}) }
    WorkoutRecommendedItem { width: 350
      workout: ({name: "Card", imageUrl: "http://pictures.test/b.png", durationText: "10 min", description: "d", templateId: 2}) }
    ListItemExercise { width: 350; title: "Row"; imageUrl: "http://pictures.test/c.png" }
  }
})")) << _harness->errors().toStdString();
    const auto pictures = ui().findAllByObjectName("cachedImage");
    ASSERT_EQ(pictures.size(), 3);
    // The images may still be loading when the QML is up, and a grab taken then could show
    // placeholders, so all three must be ready first.
    ASSERT_TRUE(ui().waitFor([&] {
        for (QQuickItem* picture : pictures)
            if (picture->property("status").toInt() != 1) return false;  // Image.Ready
        return true;
    }));
    ui().waitForFrame();
    const QImage frame = ui().view().grabWindow();
    // In the order of the column: grid tile, recommended card, exercise row. The index ties each
    // picture to its size.
    const std::vector<QSizeF> sizes = {{160, 160}, {72, 72}, {64, 64}};
    for (int i = 0; i < 3; ++i) {
        const QRectF box =
            pictures[i]->mapRectToScene(QRectF(0, 0, pictures[i]->width(), pictures[i]->height()));
        EXPECT_EQ(box.size(), sizes[i]) << i;
        // Scene positions are used directly as pixels of the grab, which holds while one unit is
        // one device pixel.
        const auto red = [&](QPointF at) { return frame.pixelColor(at.toPoint()) == QColor(Qt::red); };
        EXPECT_TRUE(red(box.center())) << i;
        // Each point lies one pixel in from the corner pixel. For a box from 20 to 84 the pixels
        // run from 20 to 83, so the left point is at 21 and the right one at 84 - 2 = 82.
        for (const QPointF corner : {box.topLeft() + QPointF(1, 1), box.topRight() + QPointF(-2, 1),
                                     box.bottomLeft() + QPointF(1, -2), box.bottomRight() + QPointF(-2, -2)})
            EXPECT_FALSE(red(corner)) << "picture " << i << " corner " << corner.x() << "," << corner.y();
    }
    shot("pictures_rounded");
}

}  // namespace
}  // namespace kinlo
