// Before the Qt headers: without it a keep-alive reply stalls on the client's delayed acknowledgement.
#define CPPHTTPLIB_TCP_NODELAY true
#include <httplib.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QJSValue>
#include <QQuickView>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <mutex>
#include <thread>
#include <utility>

#include "kinlo_components/common_widgets/ui/video_player_model.h"
#include "kinlo_components/features/assessment/ui/input_control_models.h"
#include "kinlo_components/features/assessments/tests/assessment_view_support.h"
#include "kinlo_runtime/json/strict_json.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace kinlo {
namespace {

using namespace testing;

Assessment record(const Json& wire) {
    const auto document = json::Document::fromJson(wire);
    return Assessment::fromJson(document.root());
}

Json sampleAssessment(std::int64_t id) {
    for (const auto& a : Sample{}.assessments)
        if (a.at("id") == id) return a;
    throw std::logic_error("no sample assessment " + std::to_string(id));
}

// ---- the four input controls ---------------------------------------------------------------------

class InputControlView : public AssessmentScreens {
protected:
    // Draws `control` for `wire`; what it reports collects in the root's `reported`.
    void loadControl(const QString& control, const Json& wire, const QString& preselected = {}) {
        load(QStringLiteral(R"(import QtQuick
import Kinlo
Rectangle {
    id: root
    color: Theme.assessmentsLight
    property var assessment
    property string preselected: "%2"
    property var reported: []
    Loader {
        x: 24; y: 60; width: parent.width - 48
        active: root.assessment !== undefined
        sourceComponent: Component {
            %1 {
                assessment: root.assessment
                %3
                onAnswered: value => root.reported = root.reported.concat([value])
            }
        }
    }
})")
                 .arg(control, preselected,
                      control == "MultipleChoiceValues" ? "preselectedValue: root.preselected" : ""));
        ui().root()->setProperty("assessment", recordVariant(record(wire)));
        ASSERT_TRUE(ui().waitForFrame());
    }
    QStringList reported() const {
        const QVariant list = _harness->root()->property("reported");
        if (list.canConvert<QJSValue>()) return qvariant_cast<QJSValue>(list).toVariant().toStringList();
        return list.toStringList();
    }
    QColor colorOf(const QString& name) const { return testing::property(_harness->findByObjectName(name), "color").value<QColor>(); }
    QColor panelColor(int index) const {
        return testing::property(_harness->findByObjectName(QString("dropDownPanel_%1").arg(index)), "backgroundColor")
            .value<QColor>();
    }
};

TEST_F(InputControlView, DropDownOpensOnePanelAtATimeAndReportsItsValue) {
    loadControl("DropDownValues", sampleAssessment(1));
    EXPECT_TRUE(reported().isEmpty());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(panelColor(i), QColor(0xE7, 0xEE, 0xF5)) << i;
    shot("dropdown_fresh");

    ASSERT_TRUE(ui().tapText("Halfway"));
    EXPECT_EQ(reported(), QStringList{"2"});
    EXPECT_EQ(panelColor(1), QColor(0xE0, 0xF5, 0xFA));
    EXPECT_EQ(panelColor(0), QColor(0xE7, 0xEE, 0xF5));
    ui().waitFor([] { return false; }, 400ms);  // the panel opens and its picture arrives
    shot("dropdown_value");

    // The open panel's header does not react; another panel takes over.
    ASSERT_TRUE(ui().tapText("Halfway"));
    EXPECT_EQ(reported(), QStringList{"2"});
    ASSERT_TRUE(ui().tapText("All the way"));
    EXPECT_EQ(reported(), (QStringList{"2", "3"}));
    EXPECT_EQ(panelColor(1), QColor(0xE7, 0xEE, 0xF5));
    EXPECT_EQ(panelColor(2), QColor(0xE0, 0xF5, 0xFA));
}

struct ChoiceCase {
    std::string name;
    bool video;
    QString preselected;
    int columns;
    int selectedAtStart;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class MultipleChoiceView : public InputControlView, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(MultipleChoiceView, LaysOutTheChoicesAndReportsThePressedOne) {
    const ChoiceCase& c = GetParam();
    Json wire = sampleAssessment(11);
    if (c.video) wire["assessment_video"] = mediaUrl("reach.mp4");
    loadControl("MultipleChoiceValues", wire, c.preselected);
    QQuickItem* first = ui().findByObjectName("multipleChoice_0");
    QQuickItem* second = ui().findByObjectName("multipleChoice_1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->height(), 80);
    if (c.columns == 2) {
        EXPECT_EQ(first->y(), second->y());
        EXPECT_EQ(second->x() - (first->x() + first->width()), 8);
    } else {
        EXPECT_EQ(second->y() - (first->y() + first->height()), 16);
        EXPECT_EQ(first->width(), 342);
    }
    EXPECT_EQ(ui().findByObjectName("multipleChoiceVideo")->isVisible(), c.video);
    const QColor selected(0xD6, 0xF6, 0xF3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(colorOf(QString("multipleChoice_%1").arg(i)) == selected, i == c.selectedAtStart) << i;
    // A pre-selection is not reported.
    EXPECT_TRUE(reported().isEmpty());

    ASSERT_TRUE(ui().tapText("All the way"));
    EXPECT_EQ(reported(), QStringList{"3"});
    EXPECT_EQ(colorOf("multipleChoice_2"), selected);
    EXPECT_NE(colorOf("multipleChoice_0"), selected);
    shot("multiple_choice_" + QString::fromStdString(c.name));
}

INSTANTIATE_TEST_SUITE_P(Layouts, MultipleChoiceView,
                         ::testing::Values(ChoiceCase{"WithoutVideo", false, "", 1, -1},
                                           ChoiceCase{"WithVideo", true, "", 2, -1},
                                           ChoiceCase{"Preselected", false, "2", 1, 1},
                                           ChoiceCase{"UnknownPreselection", false, "9", 1, -1}),
                         [](const auto& info) { return info.param.name; });

TEST_F(InputControlView, DiscreteSliderReportsNothingBeforeADragThenThePositionsValue) {
    loadControl("DiscreteSliderValues", sampleAssessment(3));
    QQuickItem* image = ui().findByObjectName("discreteSliderImage");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->property("imageUrl").toString().toStdString(), mediaUrl("level-1.png"));
    EXPECT_EQ(image->width(), 305);
    EXPECT_EQ(image->height(), 325);
    EXPECT_TRUE(reported().isEmpty());
    shot("discrete_slider_fresh");

    QQuickItem* handle = ui().findByObjectName("sliderHandle");
    ASSERT_NE(handle, nullptr);
    const QPointF from = handle->mapToScene({handle->width() / 2, handle->height() / 2});
    ui().drag(from, QPointF(380, from.y()));
    ASSERT_TRUE(ui().waitFor([&] { return !reported().isEmpty(); }));
    EXPECT_EQ(reported(), QStringList{"3"});
    EXPECT_EQ(image->property("imageUrl").toString().toStdString(), mediaUrl("level-3.png"));
    ui().waitFor([] { return false; }, 300ms);
    shot("discrete_slider_value");

    // Released back on the first position: the first value.
    const QPointF end = handle->mapToScene({handle->width() / 2, handle->height() / 2});
    ui().drag(end, QPointF(0, end.y()));
    ASSERT_TRUE(ui().waitFor([&] { return reported().size() == 2; }));
    EXPECT_EQ(reported().back(), "1");
}

// The demo media over loopback HTTP, as a backend serves its videos; counts the requests per file.
class MediaOverHttp {
public:
    MediaOverHttp() {
        _server.set_tcp_nodelay(true);
        // The player keeps its connection open; stopping waits for it at most this long.
        _server.set_keep_alive_timeout(1);
        _server.set_file_extension_and_mimetype_mapping("mp4", "video/mp4");
        _server.set_mount_point("/media", KINLO_DEMO_MEDIA);
        _server.set_file_request_handler([this](const httplib::Request& request, httplib::Response&) {
            const std::lock_guard lock(_mutex);
            ++_requests[request.path];
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::yield();
    }
    ~MediaOverHttp() {
        _server.stop();
        _thread.join();
    }
    std::string url(const std::string& file) const { return "http://127.0.0.1:" + std::to_string(_port) + "/media/" + file; }
    int requests(const std::string& file) {
        const std::lock_guard lock(_mutex);
        return _requests["/media/" + file];
    }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::map<std::string, int> _requests;
};

// Share of the pixels that differ clearly between two pictures of one size.
double differingShare(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull()) return 0;
    long differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            if (d > 24) ++differing;
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(x.width()) * x.height());
}

class VideoSliderView : public InputControlView {
protected:
    Json sliderAssessment() {
        Json wire = sampleAssessment(4);
        wire["assessment_video"] = url;
        return wire;
    }
    VideoSliderValuesModel* readyControl() {
        loadControl("VideoSliderValues", sliderAssessment());
        auto* control = ui().root()->findChild<VideoSliderValuesModel*>();
        if (control == nullptr) return nullptr;
        ui().waitFor([&] { return control->phase() != VideoSliderValuesModel::Phase::Preparing; }, 10s);
        return control;
    }
    // The frame the slider's video shows: the one on its VideoOutput's sink.
    QVideoFrame shownFrame() {
        QQuickItem* output = ui().findByObjectName("videoSliderVideo");
        auto* sink = output ? testing::property(output, "videoSink").value<QVideoSink*>() : nullptr;
        return sink ? sink->videoFrame() : QVideoFrame();
    }

    MediaOverHttp media;
    const std::string url = media.url("stretch.mp4");
};

TEST_F(VideoSliderView, ShowsNothingUntilThePlayerIsReadyThenReportsWholeSeconds) {
    auto* control = readyControl();
    ASSERT_NE(control, nullptr);
    QQuickItem* slider = ui().findByObjectName("videoSlider");
    ASSERT_NE(slider, nullptr);
    ASSERT_EQ(control->phase(), VideoSliderValuesModel::Phase::Ready) << "the demo video could not be prepared";
    ASSERT_TRUE(ui().waitFor([&] { return slider->isVisible(); }));
    EXPECT_GE(control->maximum(), 2);
    EXPECT_LE(control->maximum(), 4);
    EXPECT_TRUE(reported().isEmpty());

    std::vector<qint64> seeks;
    QObject::connect(control, &VideoSliderValuesModel::seekTo, [&](qint64 ms) { seeks.push_back(ms); });
    QQuickItem* handle = ui().findByObjectName("sliderHandle");
    const QPointF from = handle->mapToScene({handle->width() / 2, handle->height() / 2});
    ui().drag(from, QPointF(380, from.y()));
    ASSERT_TRUE(ui().waitFor([&] { return !reported().isEmpty(); }));
    EXPECT_EQ(reported(), QStringList{QString::number(control->maximum())});
    EXPECT_EQ(seeks, std::vector<qint64>{static_cast<qint64>(control->maximum()) * 1000});

    // Released at 0: the text 0, which is an answer.
    const QPointF end = handle->mapToScene({handle->width() / 2, handle->height() / 2});
    ui().drag(end, QPointF(0, end.y()));
    ASSERT_TRUE(ui().waitFor([&] { return reported().size() == 2; }));
    EXPECT_EQ(reported().back(), "0");
}

// The picture, not only the phase: the paused video shows its first frame, then the frame at the
// chosen second, which differs from it.
TEST_F(VideoSliderView, ShowsTheFrameAtTheChosenSecond) {
    auto* control = readyControl();
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->phase(), VideoSliderValuesModel::Phase::Ready);
    ASSERT_TRUE(ui().waitFor([&] { return shownFrame().isValid(); }, 5s)) << "the paused video shows no picture";
    const QVideoFrame first = shownFrame();
    const QImage firstImage = first.toImage();
    ASSERT_FALSE(firstImage.isNull());
    auto* player = ui().root()->findChild<VideoPlayerModel*>();
    ASSERT_NE(player, nullptr) << "the slider's video is the module's own player";
    EXPECT_FALSE(player->playing());

    // Into the middle of the slider: a frame inside the clip.
    QQuickItem* handle = ui().findByObjectName("sliderHandle");
    QQuickItem* slider = ui().findByObjectName("videoSlider");
    const QPointF from = handle->mapToScene({handle->width() / 2, handle->height() / 2});
    ui().drag(from, QPointF(slider->mapToScene({slider->width() * 0.6, 0}).x(), from.y()));
    ASSERT_TRUE(ui().waitFor([&] { return !reported().isEmpty(); }));
    const qint64 chosenUs = reported().back().toLongLong() * 1'000'000;
    ASSERT_GT(chosenUs, 0);
    // Frame times count from the stream's first frame (it carries the encoder's start offset).
    const auto shownAt = [&] { return shownFrame().startTime() - first.startTime(); };
    ui().waitFor([&] { return shownFrame().isValid() && shownAt() > chosenUs / 2; }, 5s);
    EXPECT_NEAR(static_cast<double>(shownAt()), static_cast<double>(chosenUs), 42'000.0) << "one frame at 24 a second";
    const double share = differingShare(firstImage, shownFrame().toImage());
    std::printf("the frame at %lld s differs from the first in %.1f %% of its pixels\n",
                static_cast<long long>(chosenUs / 1'000'000), share * 100);
    EXPECT_GT(share, 0.02);
    EXPECT_FALSE(player->playing()) << "the video stays on the chosen frame";
    shot("video_slider_value");
}

// Prepared through the shared file cache: the copy is stored once the player is ready, and a
// slider opened after that plays it without asking the server.
TEST_F(VideoSliderView, PlaysTheCachedCopyOnceStored) {
    ASSERT_EQ(readyControl()->phase(), VideoSliderValuesModel::Phase::Ready);
    ASSERT_TRUE(ui().waitFor([&] { return _files.lookupNow(url).has_value(); }, 10s)) << "the copy was not stored";
    const int requests = media.requests("stretch.mp4");
    auto* again = readyControl();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->phase(), VideoSliderValuesModel::Phase::Ready);
    ASSERT_TRUE(ui().waitFor([&] { return shownFrame().isValid(); }, 5s));
    EXPECT_EQ(media.requests("stretch.mp4"), requests);
}

// Removed at once, while its player still prepares: the player goes with it, quietly, and a new
// slider on the same video gets ready.
TEST_F(VideoSliderView, RemovedWhileItsPlayerPreparesReleasesIt) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        loadControl("VideoSliderValues", sliderAssessment());
        ui().root()->setProperty("assessment", QVariant());
        ui().waitFor([] { return false; }, std::chrono::milliseconds(50 * attempt));
        ASSERT_EQ(ui().root()->findChild<VideoSliderValuesModel*>(), nullptr);
    }
    ui().waitFor([] { return false; }, 300ms);
    auto* control = readyControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->phase(), VideoSliderValuesModel::Phase::Ready);
}

TEST_F(InputControlView, AVideoThatCannotBePlayedLeavesTheVideoSliderEmpty) {
    Json wire = sampleAssessment(4);
    wire["assessment_video"] = "file:///no/such/video.mp4";
    loadControl("VideoSliderValues", wire);
    auto* control = ui().root()->findChild<VideoSliderValuesModel*>();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(ui().waitFor([&] { return control->phase() == VideoSliderValuesModel::Phase::Failed; }, 10s));
    EXPECT_FALSE(ui().findByObjectName("videoSlider")->isVisible());
    EXPECT_FALSE(ui().findByObjectName("videoSliderVideo")->isVisible());
    control->dragEnded(3);
    EXPECT_TRUE(reported().isEmpty());
}

// ---- the assessment page -------------------------------------------------------------------------

class AssessmentPageView : public AssessmentScreens {
protected:
    // The catalogue with assessment `id` opened from it, its answering view shown.
    void openFromCatalogue(std::int64_t id) {
        open(routes::assessments(), {routes::assessment(id)});
        ASSERT_TRUE(ui().waitFor([&] { return shown("assessmentContent") != nullptr; }));
    }
    void closeInfoSheet() {
        ASSERT_TRUE(waitTop("assessment-info"));
        ASSERT_TRUE(ui().waitFor([&] { return shown("kinloBottomSheetBarrier") != nullptr; }));
        ASSERT_TRUE(ui().tap(shown("kinloBottomSheetBarrier"), QPointF(20, 20)));
        ASSERT_TRUE(waitTop("assessment"));
        ASSERT_TRUE(ui().waitFor([&] { return shown("kinloBottomSheetBarrier") == nullptr; }));
    }
    // The sheet is 610 high at the window's bottom: the video (300), the cues (250) and the
    // footer, each 24 in from the left and right edges, top to bottom with nothing between.
    void expectInfoSheetLayout() {
        QQuickItem* panel = shown("kinloBottomSheetPanel");
        ASSERT_NE(panel, nullptr);
        const double windowHeight = ui().view().height();
        ASSERT_TRUE(ui().waitFor([&] { return std::abs(scene(panel).bottom() - windowHeight) < 0.5; }))
            << "the sheet did not settle at the bottom";
        EXPECT_DOUBLE_EQ(scene(panel).height(), 610);
        double top = scene(panel).top();
        const std::pair<const char*, double> parts[] = {
            {"assessmentInfoVideo", 300}, {"assessmentInfoCues", 250}, {"assessmentInfoFooter", 60}};
        for (const auto& [name, height] : parts) {
            QQuickItem* part = shown(name);
            ASSERT_NE(part, nullptr) << name;
            const QRectF r = scene(part);
            EXPECT_DOUBLE_EQ(r.top(), top) << name;
            EXPECT_DOUBLE_EQ(r.height(), height) << name;
            EXPECT_DOUBLE_EQ(r.left(), scene(panel).left() + 24) << name;
            EXPECT_DOUBLE_EQ(r.right(), scene(panel).right() - 24) << name;
            top = r.bottom();
        }
        EXPECT_DOUBLE_EQ(top, scene(panel).bottom());
    }
    static QRectF scene(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    QQuickItem* action() const { return shown("assessmentAction"); }
    bool actionEnabled() const { return action() != nullptr && action()->isEnabled(); }
    QString questionText() const {
        QQuickItem* question = shown("assessmentQuestion");
        return question ? question->property("text").toString() : QString();
    }
    Json lastSubmission() const { return _backend.submissions.empty() ? Json() : _backend.submissions.back(); }
};

TEST_F(AssessmentPageView, BuildsWhileLoadingThenShowsTheAnsweringView) {
    _backend.holding = true;
    open(routes::assessments(), {routes::assessment(1)});
    ASSERT_TRUE(ui().waitFor([&] { return shown("assessmentLoading") != nullptr; }));
    EXPECT_NE(ui().findByText("building your assessment"), nullptr);
    EXPECT_EQ(shown("customBackButton"), nullptr);
    shot("assessment_loading");

    _backend.release();
    ASSERT_TRUE(ui().waitFor([&] { return shown("assessmentContent") != nullptr; }));
    // Release the catalogue too, so that the page below finishes.
    _backend.release();
    EXPECT_TRUE(waitText("HIP HINGE"));
    EXPECT_TRUE(questionText().contains("Hip Hinge?"));
    // Without a video the directions repeat the question.
    EXPECT_EQ(testing::property(shown("assessmentDirections"), "text").toString(), "Hip Hinge?");
    ASSERT_NE(action(), nullptr);
    EXPECT_EQ(action()->property("text").toString(), "Confirm");
    EXPECT_FALSE(actionEnabled());
    EXPECT_NE(shown("customBackButton"), nullptr);
    EXPECT_NE(shown("assessmentInfoButton"), nullptr);
    shot("assessment_content");
}

TEST_F(AssessmentPageView, TheInstructionsSheetOpensByItselfOnceAfterTheFirstFrame) {
    QElapsedTimer clock;
    clock.start();
    openFromCatalogue(1);
    EXPECT_EQ(_module.topRoute(), "assessment");
    ASSERT_TRUE(waitTop("assessment-info"));
    EXPECT_GE(clock.elapsed(), 650);
    ASSERT_TRUE(waitText("Stop where it pulls"));
    EXPECT_NE(ui().findByText("Stand tall"), nullptr);
    EXPECT_NE(ui().findByText("Powered by"), nullptr);
    ui().waitFor([] { return false; }, 300ms);
    shot("assessment_info_sheet");
    expectInfoSheetLayout();
    // A small phone's window: the sheet still fits whole, its footer inside the window.
    ui().view().resize(390, 667);
    ui().waitFor([] { return false; }, 300ms);
    shot("assessment_info_sheet_667");
    expectInfoSheetLayout();
    ui().view().resize(390, 844);
    closeInfoSheet();
    ui().waitFor([] { return false; }, 1000ms);
    EXPECT_EQ(_module.topRoute(), "assessment");

    // The info button opens it again.
    ASSERT_TRUE(ui().tapObject("assessmentInfoButton"));
    EXPECT_TRUE(waitTop("assessment-info"));
}

TEST_F(AssessmentPageView, LeavingBeforeTheWaitOpensNoSheet) {
    openFromCatalogue(1);
    ASSERT_TRUE(ui().tap(shown("customBackButton")));
    ASSERT_TRUE(waitTop("assessments"));
    ui().waitFor([] { return false; }, 1200ms);
    EXPECT_EQ(routeNames(), std::vector<std::string>{"assessments"});
}

TEST_F(AssessmentPageView, OneSidedAnswerSubmitsAndOpensTheCompleteDialog) {
    openFromCatalogue(1);
    closeInfoSheet();
    ASSERT_TRUE(ui().tapText("Halfway"));
    ASSERT_TRUE(ui().waitFor([&] { return actionEnabled(); }));
    ASSERT_TRUE(ui().tap(action()));
    ASSERT_TRUE(waitTop("assessment-complete"));
    EXPECT_EQ(lastSubmission().dump(), R"([{"user_id":"user-1","assessment_values":{"1":"2"}}])");
    EXPECT_EQ(usage().assessmentsSubmitted, 1);
    EXPECT_EQ(usage().assessmentsStarted, 0);
    // The catalogue reloads; "Continue" shows once it has.
    ASSERT_TRUE(waitText("Continue"));
    EXPECT_NE(ui().findByText("See All Assessments"), nullptr);
    EXPECT_NE(shown("completeDialogBadge"), nullptr);
    EXPECT_EQ(shown("completeDialogCard")->width(), 335);
    EXPECT_EQ(shown("completeDialogFrame")->width(), 285);
    EXPECT_EQ(shown("completeDialogFrame")->height(), 273);
    EXPECT_EQ(_backend.count("GET /api/v1/assessments"), 2);
    shot("assessment_complete_dialog");

    // "Continue": counted, the dialog closes and the next assessment takes the page's place.
    ASSERT_TRUE(ui().tapText("Continue"));
    EXPECT_EQ(usage().assessmentsStarted, 1);
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"assessments", "assessment"}));
    EXPECT_EQ(*stack().top()->route.arguments.at("assessmentId").get<std::int64_t>(), 2);
    ASSERT_TRUE(waitText("SHOULDER REACH"));
}

TEST_F(AssessmentPageView, TwoSidedAnswerAsksLeftThenAFreshRightAndSubmitsBoth) {
    openFromCatalogue(2);
    closeInfoSheet();
    EXPECT_TRUE(questionText().contains("Left</font>"));
    EXPECT_TRUE(questionText().contains(" Side"));
    EXPECT_EQ(action()->property("text").toString(), "Confirm Side");
    ASSERT_TRUE(ui().tapText("Not at all"));
    ASSERT_TRUE(ui().waitFor([&] { return actionEnabled(); }));
    shot("assessment_two_sided_left");
    ASSERT_TRUE(ui().tap(action()));

    ASSERT_TRUE(ui().waitFor([&] { return questionText().contains("Right</font>"); }));
    EXPECT_EQ(action()->property("text").toString(), "Confirm Values");
    EXPECT_FALSE(actionEnabled());
    // A fresh control: nothing selected.
    EXPECT_TRUE(ui().waitFor([&] {
        const auto controls = ui().findAllByObjectName("multipleChoiceValues");
        if (controls.size() != 1) return false;
        auto* choices = controls.front()->findChild<MultipleChoiceValuesModel*>();
        return choices != nullptr && choices->selectedIndex() == -1;
    }));
    EXPECT_TRUE(_backend.submissions.empty());
    shot("assessment_two_sided_right");

    ASSERT_TRUE(ui().tapText("All the way"));
    ASSERT_TRUE(ui().waitFor([&] { return actionEnabled(); }));
    ASSERT_TRUE(ui().tap(action()));
    ASSERT_TRUE(waitTop("assessment-complete"));
    EXPECT_EQ(lastSubmission().dump(),
              R"([{"user_id":"user-1","assessment_values":{"2":{"left_value":"1","right_value":"3"}}}])");
}

TEST_F(AssessmentPageView, ARefusedSubmissionShowsTheButtonAgainWithoutCounting) {
    _backend.submitStatus = 500;
    openFromCatalogue(1);
    closeInfoSheet();
    ASSERT_TRUE(ui().tapText("Not at all"));
    ASSERT_TRUE(ui().waitFor([&] { return actionEnabled(); }));
    ASSERT_TRUE(ui().tap(action()));
    ASSERT_TRUE(ui().waitFor([&] { return _backend.submissions.size() == 1 && actionEnabled(); }));
    ui().waitFor([] { return false; }, 300ms);
    EXPECT_EQ(_module.topRoute(), "assessment");
    EXPECT_EQ(usage().assessmentsSubmitted, 0);
    EXPECT_EQ(_backend.count("GET /api/v1/assessments"), 1);

    // Another press submits again.
    _backend.submitStatus = 200;
    ASSERT_TRUE(ui().tap(action()));
    EXPECT_TRUE(waitTop("assessment-complete"));
    EXPECT_EQ(_backend.submissions.size(), 2u);
}

TEST_F(AssessmentPageView, AnUnknownAssessmentShowsTheErrorScreen) {
    open(routes::assessments(), {routes::assessment(999)});
    ASSERT_TRUE(waitText("Something went wrong."));
    EXPECT_EQ(_backend.count("GET /api/v1/assessments/999"), 1);
    const QStringList leaked = ui().visibleTextsContaining(
        failureTextParts(R"({"result": null, "error_message": "not found"})", 404, {"not found"}));
    EXPECT_TRUE(leaked.isEmpty()) << leaked.join(" | ").toStdString();
    shot("assessment_error");
    ASSERT_TRUE(ui().tapText("GO BACK"));
    EXPECT_TRUE(waitTop("assessments"));
    EXPECT_EQ(_module.leaves(), 0);
}

// ---- the complete dialog's way back ----------------------------------------------------------------

struct SeeAllCase {
    std::string name;
    std::vector<Route> stack;
    std::vector<std::string> after;
    bool continueShown;
};

void PrintTo(const SeeAllCase& c, std::ostream* os) { *os << c.name; }

class SeeAllAssessments : public AssessmentScreens, public ::testing::WithParamInterface<SeeAllCase> {};

TEST_P(SeeAllAssessments, ReturnsToTheCatalogue) {
    const SeeAllCase& c = GetParam();
    std::vector<Route> above(c.stack.begin() + 1, c.stack.end());
    above.push_back(routes::assessmentCompleteDialog(record(sampleAssessment(1))));
    open(c.stack.front(), above);
    ASSERT_TRUE(waitText("See All Assessments"));
    EXPECT_NE(ui().findByText("HIP HINGE"), nullptr);
    if (c.continueShown) {
        EXPECT_TRUE(waitText("Continue"));
    } else {
        ui().waitFor([] { return false; }, 300ms);
        EXPECT_EQ(shown("nextAssessmentButton"), nullptr);
    }
    ASSERT_TRUE(ui().tapText("See All Assessments"));
    EXPECT_EQ(routeNames(), c.after);
    EXPECT_TRUE(ui().waitFor([&] { return shown("assessmentsContent") != nullptr; }));
    EXPECT_EQ(_module.leaves(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, SeeAllAssessments,
    ::testing::Values(SeeAllCase{"CatalogueBelow",
                                 {routes::directory(), routes::assessments(), routes::assessment(1)},
                                 {"directory", "assessments"},
                                 true},
                      // The assessment was the module's first page: the catalogue becomes the first page.
                      SeeAllCase{"AssessmentFirst", {routes::assessment(1)}, {"assessments"}, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kinlo
