// The catalogue page with 1,000 entries from the demo backend: the time from opening the page to
// the first frame that shows its list, and the longest frame while the list scrolls to its end,
// against a bare list of 1,000 rows of the same height (a rectangle and two texts) scrolled the same
// way in a window of the same size, alternately in the same run.
//   kinlo_catalogue_page_bench     (needs a display: xvfb-run -a; opens the page three times, going
//                                   back to the directory in between)
#include <QtQml/qqmlextensionplugin.h>

#include <QElapsedTimer>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "kinlo_components/navigation/routes.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_qt/qt_cached_image_provider.h"
#include "kinlo_qt/qt_file_cache.h"
#include "kinlo_qt/qt_http_transport.h"
#include "kinlo_qt/qt_video_player.h"
#include "kinlo_view_testing/ui/test_module.h"
#include "kinlo_view_testing/ui/view_harness.h"

Q_IMPORT_QML_PLUGIN(KinloPlugin)

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

constexpr int kEntries = 1000;
constexpr int kRuns = 3;

// The demo fixtures with a catalogue of `kEntries` single assessments in one category.
void writeFixtures(const fs::path& dir) {
    for (const auto& file : fs::directory_iterator(KINLO_DEMO_FIXTURES))
        fs::copy_file(file.path(), dir / file.path().filename(), fs::copy_options::overwrite_existing);
    Json assessments = Json::array();
    const char* motifs[] = {"squat", "lunge", "plank", "bridge", "stretch", "reach", "balance", "neck", "back"};
    for (int i = 1; i <= kEntries; ++i) {
        const std::string motif = motifs[i % 9];
        assessments.push_back({{"id", i},
                               {"partner_id", 1},
                               {"label", "Check " + std::to_string(i)},
                               {"assessment_thumbnail", "{base}/media/" + motif + ".jpg"},
                               {"assessment_video", "{base}/media/" + motif + ".mp4"},
                               {"assessment_type", "Drop-down"},
                               {"cues", Json::array({"Stand tall"})},
                               {"description", "How the " + motif + " moves, number " + std::to_string(i)},
                               {"available_assessment_values",
                                Json::array({{{"id", i * 10}, {"description", "One"}, {"assessment_id", i},
                                              {"value", "1"}, {"assessment_value_image", ""}}})},
                               {"is_bilateral", false},
                               {"assessment_question", "Question " + std::to_string(i)},
                               {"answering_directions", ""}});
    }
    const Json fixture = {
        {"assessments", assessments},
        {"assessment_series", Json::array()},
        {"assessment_categories", Json::array({{{"id", 1}, {"name", "everything"}, {"order", 1},
                                                {"assessment_series_ids", Json::array()}}})},
        {"stored_values", Json::object()}};
    std::ofstream(dir / "assessments.json") << fixture.dump();
}

struct Backend {
    pid_t pid = -1;
    std::string url;
    ~Backend() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

void start(Backend& backend, const fs::path& fixtures) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    backend.pid = fork();
    if (backend.pid == 0) {
        // The backend goes with the bench, however the bench ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        const std::string dir = fixtures.string();
        execl(KINLO_BACKEND_EXE, KINLO_BACKEND_EXE, "--port", "0", "--fixtures", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[512] = {};
    if (fgets(line, sizeof line, lines) == nullptr) throw std::runtime_error("the demo backend did not start");
    std::string text(line);
    const std::string prefix = "listening on ";
    if (text.rfind(prefix, 0) != 0) throw std::runtime_error("unexpected backend line: " + text);
    backend.url = text.substr(prefix.size());
    while (!backend.url.empty() && (backend.url.back() == '\n' || backend.url.back() == '\r')) backend.url.pop_back();
}

const char* kStack = R"(import QtQuick
import QtQuick.Templates as T
import Kinlo
Item {
    T.StackView { id: pages; objectName: "pages"; anchors.fill: parent }
    Connections {
        target: Navigator
        function onPushed(page, properties, layer) { pages.push(page, properties, T.StackView.Immediate) }
        function onPopped(layer) { pages.pop(T.StackView.Immediate) }
        function onResetTo(page, properties) { pages.clear(T.StackView.Immediate); pages.push(page, properties, T.StackView.Immediate) }
    }
    Component.onCompleted: Navigator.replay()
}
)";

QQuickItem* findIn(QQuickItem* item, const char* name) {
    if (item == nullptr) return nullptr;
    if (item->objectName() == QLatin1String(name)) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findIn(child, name)) return found;
    return nullptr;
}

// Every picture of the rows in view is drawn (Image.Ready), and there is at least one.
bool picturesShown(QQuickItem* list) {
    std::vector<QQuickItem*> pictures;
    std::vector<QQuickItem*> pending = {list};
    while (!pending.empty()) {
        QQuickItem* item = pending.back();
        pending.pop_back();
        if (item->objectName() == QLatin1String("cachedImage")) pictures.push_back(item);
        for (QQuickItem* child : item->childItems()) pending.push_back(child);
    }
    int shown = 0;
    for (QQuickItem* picture : pictures) {
        const QRectF box = picture->mapRectToItem(list, picture->boundingRect());
        if (!picture->isVisible() || box.bottom() < 0 || box.top() > list->height()) continue;
        if (picture->property("status").toInt() != 1) return false;
        ++shown;
    }
    return shown > 0;
}

// The baseline: rows as tall as the catalogue's entries, with nothing but a box and two texts.
const char* kBareList = R"(import QtQuick
ListView {
    objectName: "bareList"
    model: 1001
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 400
    delegate: Item {
        required property int index
        width: ListView.view.width
        height: 122
        Rectangle {
            x: 24; y: 8; width: parent.width - 48; height: 106; radius: 20; color: "#F9F7F4"
            Text { x: 106; y: 30; text: "Check " + index; font.pixelSize: 16 }
            Text { x: 106; y: 56; text: "How it moves, number " + index; font.pixelSize: 12 }
        }
    }
}
)";

// Scrolls `list` 60 pixels a frame to its end; the time of each frame, from one swap to the next.
std::vector<double> scrollToEnd(QQuickWindow& window, QQuickItem* list, kinlo::testing::ViewHarness& ui) {
    auto context = std::make_unique<QObject>();
    std::vector<double> frames;
    QElapsedTimer frame;
    const double end = list->property("contentHeight").toDouble() - list->height();
    double y = list->property("contentY").toDouble();
    bool done = false;
    // frameSwapped comes from the render thread: the steps run queued on the UI thread.
    QObject::connect(&window, &QQuickWindow::frameSwapped, context.get(), [&] {
        if (done) return;
        if (frame.isValid()) frames.push_back(frame.nsecsElapsed() / 1e6);
        frame.restart();
        if (y >= end) {
            done = true;
            return;
        }
        y = std::min(end, y + 60);
        list->setProperty("contentY", y);
    }, Qt::QueuedConnection);
    list->setProperty("contentY", y + 1);
    ui.waitFor([&] { return done; }, 120s);
    return frames;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    kinlo::testing::ViewHarness::ensureApp();
    QTemporaryDir fixtures;
    QTemporaryDir cache;
    writeFixtures(fixtures.path().toStdString());
    Backend backend;
    start(backend, fixtures.path().toStdString());

    kinlo::QtHttpTransport http;
    kinlo::QtFileCache files(cache.path());
    kinlo::QtVideoControllerFactory videos;
    kinlo::testing::TestModule module(&http, &files, &videos);
    module.container()
        .read(kinlo::moduleKeysManagerProvider.notifier())
        .updateModuleKeys({.apiBaseUrl = backend.url, .apiKey = "demo-key", .userId = "demo-user"});
    module.stack().reset(kinlo::routes::directory());
    kinlo::testing::ViewHarness ui(module);
    // KINLO_BENCH_NO_PICTURES=1 leaves the picture provider out (every picture fails at once).
    const bool withPictures = qEnvironmentVariableIntValue("KINLO_BENCH_NO_PICTURES") == 0;
    if (withPictures)
        ui.view().engine()->addImageProvider(QLatin1String(kinlo::CachedImageProvider::kName),
                                             new kinlo::CachedImageProvider(files));
    if (!ui.loadQml(kStack)) {
        std::fprintf(stderr, "%s\n", qPrintable(ui.errors()));
        return 1;
    }

    auto* pages = ui.findByObjectName("pages");
    if (pages == nullptr) {
        std::fprintf(stderr, "no page stack\n");
        return 1;
    }

    QQuickView bare;
    bare.setResizeMode(QQuickView::SizeRootObjectToView);
    bare.resize(ui.view().size());
    const QString bareFile = fixtures.filePath("BareList.qml");
    {
        QFile file(bareFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(kBareList) < 0) return 1;
    }
    bare.setSource(QUrl::fromLocalFile(bareFile));
    QQuickItem* bareList = bare.rootObject();
    if (bareList == nullptr) {
        std::fprintf(stderr, "the bare list did not load\n");
        return 1;
    }
    bare.show();

    std::vector<double> opens;
    std::vector<double> longest;
    std::vector<double> typical;
    std::vector<double> bareLongest;
    std::vector<double> bareTypical;
    for (int run = 0; run < kRuns; ++run) {
        // Opening: until a frame has been drawn that shows the list's rows.
        // The context of this run's callbacks: deleting it drops any still queued.
        auto context = std::make_unique<QObject>();
        QElapsedTimer clock;
        bool drawn = false;
        QQuickItem* list = nullptr;
        // frameSwapped comes from the render thread: the checks run queued on the UI thread.
        const auto connection = QObject::connect(&ui.view(), &QQuickWindow::frameSwapped, context.get(), [&] {
            if (drawn) return;
            // The list of the page on top: a page popped earlier may still be alive, hidden, its list
            // scrolled to the end.
            list = findIn(pages->property("currentItem").value<QQuickItem*>(), "assessmentsList");
            if (list != nullptr && list->property("count").toInt() == kEntries + 1 &&
                ui.findByText("Check 1") != nullptr)
                drawn = true;
        }, Qt::QueuedConnection);
        clock.start();
        module.stack().push(kinlo::routes::assessments());
        if (!ui.waitFor([&] { return drawn; }, 30s)) {
            std::fprintf(stderr, "the list was not drawn\n");
            return 1;
        }
        opens.push_back(clock.nsecsElapsed() / 1e6);
        QObject::disconnect(connection);
        // The rows' pictures are shown before the list scrolls (a picture that failed would make
        // the frames look cheaper than a user's).
        if (withPictures && !ui.waitFor([&] { return picturesShown(list); }, 30s)) {
            std::fprintf(stderr, "the rows' pictures did not show\n");
            return 1;
        }

        const std::vector<double> frames = scrollToEnd(ui.view(), list, ui);
        if (frames.empty()) {
            std::fprintf(stderr, "run %d: the list did not scroll\n", run + 1);
            return 1;
        }
        // The bare list from its top, right after, in its own window of the same size.
        bareList->setProperty("contentY", 0);
        bare.requestUpdate();
        ui.waitFor([] { return false; }, 100ms);
        const std::vector<double> bareFrames = scrollToEnd(bare, bareList, ui);
        if (bareFrames.empty()) {
            std::fprintf(stderr, "run %d: the bare list did not scroll\n", run + 1);
            return 1;
        }
        bareLongest.push_back(*std::max_element(bareFrames.begin(), bareFrames.end()));
        bareTypical.push_back(median(bareFrames));
        longest.push_back(*std::max_element(frames.begin(), frames.end()));
        typical.push_back(median(frames));
        std::printf("run %d: open to drawn list %.1f ms; scroll %zu frames, longest %.1f ms (bare list %.1f ms), "
                    "median %.1f ms (bare list %.1f ms)\n",
                    run + 1, opens.back(), frames.size(), longest.back(), bareLongest.back(), typical.back(),
                    bareTypical.back());
        std::fflush(stdout);

        // Back to the directory: the page and its units go, the next run opens it afresh.
        context.reset();
        module.stack().pop();
        if (!ui.waitFor([&] { return pages->property("depth").toInt() == 1; }, 10s)) {
            std::fprintf(stderr, "the page did not close\n");
            return 1;
        }
    }
    std::printf("median of %d runs: open to drawn list %.1f ms, longest scroll frame %.1f ms, median frame %.1f ms\n",
                kRuns, median(opens), median(longest), median(typical));
    // Each run against the bare list scrolled right after it, so that a busy machine weighs on both.
    std::vector<double> longestRatios;
    std::vector<double> typicalRatios;
    for (std::size_t i = 0; i < longest.size(); ++i) {
        longestRatios.push_back(longest[i] / bareLongest[i]);
        typicalRatios.push_back(typical[i] / bareTypical[i]);
    }
    std::printf("against the bare list (median of the runs' ratios): longest frame %.2fx, median frame %.2fx; "
                "longest frame %.2fx the 16.7 ms of a frame at 60 Hz\n",
                median(longestRatios), median(typicalRatios), median(longest) / 16.7);
    return 0;
}
