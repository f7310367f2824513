#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "backend_fixture.h"

namespace kinlo::demo::testing {
namespace {

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void collectStrings(const Json& value, std::set<std::string>& strings) {
    if (value.is_string()) strings.insert(value.get<std::string>());
    if (value.is_structured()) {
        for (const auto& element : value) collectStrings(element, strings);
    }
}

class MediaTest : public BackendTest {
protected:
    // Every text of every content answer, media URLs among them.
    std::set<std::string> answerStrings() {
        std::set<std::string> strings;
        for (const std::string target : {
                 "/api/v1/assessments",
                 "/api/v1/assessments_dimensions",
                 "/api/v1/partner_exercises/207",
                 "/api/v1/body_segments/body_segment_exercises?user_id=u1",
                 "/api/v1/workout_templates/list",
                 "/api/v1/workout_templates/11/generate_workout?user_id=u1",
                 "/api/v1/workout_templates/12/generate_workout?user_id=u1",
                 "/api/v1/workout_templates/13/generate_workout?user_id=u1",
                 "/api/v1/workout_templates/14/generate_workout?user_id=u1",
             }) {
            collectStrings(getJson(target), strings);
        }
        return strings;
    }

    std::filesystem::path mediaFile(const std::string& name) const { return ServerOptions{}.mediaDir / name; }
};

TEST_F(MediaTest, EveryMediaUrlInTheAnswersIsServedByThisServer) {
    const std::string prefix = _server->baseUrl() + "/media/";
    std::size_t urls = 0;
    for (const auto& text : answerStrings()) {
        EXPECT_EQ(text.find("{base}"), std::string::npos) << text;
        if (text.find("/media/") == std::string::npos) continue;
        ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
        ++urls;
        const auto result = get(text.substr(_server->baseUrl().size()), {});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200) << text;
        EXPECT_FALSE(result->body.empty()) << text;
    }
    EXPECT_GT(urls, 20u);
}

struct MediaKind {
    std::string file;
    std::string contentType;
};

class MediaTypeTest : public MediaTest, public ::testing::WithParamInterface<MediaKind> {};

TEST_P(MediaTypeTest, IsServedWithItsContentTypeAndSeekable) {
    const auto result = get("/media/" + GetParam().file, {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), GetParam().contentType);
    EXPECT_EQ(result->get_header_value("Accept-Ranges"), "bytes");
    EXPECT_EQ(result->body, fileBytes(mediaFile(GetParam().file)));
}

INSTANTIATE_TEST_SUITE_P(Files, MediaTypeTest,
                         ::testing::Values(MediaKind{"squat.mp4", "video/mp4"},
                                           MediaKind{"squat.jpg", "image/jpeg"},
                                           MediaKind{"level-1.png", "image/png"},
                                           MediaKind{"squat-cue.mp3", "audio/mpeg"}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(MediaTest, VideosAreH264InMp4) {
    for (const std::string name :
         {"squat", "lunge", "plank", "bridge", "stretch", "reach", "balance", "neck", "back"}) {
        const std::string bytes = fileBytes(mediaFile(name + ".mp4"));
        ASSERT_GT(bytes.size(), 1000u) << name;
        EXPECT_EQ(bytes.substr(4, 4), "ftyp") << name;
        // The sample description of an H.264 track.
        EXPECT_NE(bytes.find("avc1"), std::string::npos) << name;
        // moov before mdat: playable before the whole file has arrived.
        EXPECT_LT(bytes.find("moov"), bytes.find("mdat")) << name;
    }
}

struct RangeCase {
    std::string name;
    std::string range;
    std::size_t first;
    std::size_t length;  // 0: to the end
};

class MediaRangeTest : public MediaTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(MediaRangeTest, AnswersThePartAsked) {
    const std::string whole = fileBytes(mediaFile("stretch.mp4"));
    ASSERT_GT(whole.size(), 200u);
    const auto result = get("/media/stretch.mp4", {{"Range", GetParam().range}});
    ASSERT_TRUE(result);
    const std::size_t first = GetParam().first == std::string::npos ? whole.size() - 100 : GetParam().first;
    const std::size_t length = GetParam().length == 0 ? whole.size() - first : GetParam().length;
    EXPECT_EQ(result->status, 206);
    EXPECT_EQ(result->get_header_value("Content-Range"), "bytes " + std::to_string(first) + "-" +
                                                             std::to_string(first + length - 1) + "/" +
                                                             std::to_string(whole.size()));
    EXPECT_EQ(result->body, whole.substr(first, length));
}

INSTANTIATE_TEST_SUITE_P(Ranges, MediaRangeTest,
                         ::testing::Values(RangeCase{"Start", "bytes=0-99", 0, 100},
                                           RangeCase{"Middle", "bytes=100-199", 100, 100},
                                           RangeCase{"OpenEnded", "bytes=50-", 50, 0},
                                           RangeCase{"Suffix", "bytes=-100", std::string::npos, 100}),
                         [](const auto& info) { return info.param.name; });

TEST_F(MediaTest, ARangePastTheEndIsNotSatisfiable) {
    const auto size = std::filesystem::file_size(mediaFile("stretch.mp4"));
    const auto result = get("/media/stretch.mp4", {{"Range", "bytes=" + std::to_string(size + 10) + "-"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 416);
}

TEST_F(MediaTest, NoFilesOutsideTheMediaDirectory) {
    for (const std::string target : {"/media/missing.mp4", "/media/../fixtures/assessments.json",
                                     "/media/%2e%2e/fixtures/assessments.json"}) {
        const auto result = get(target, {});
        ASSERT_TRUE(result);
        EXPECT_NE(result->status, 200) << target;
    }
}

TEST(MediaDirectoryTest, AMissingDirectoryIsAClearError) {
    ServerOptions options;
    options.mediaDir = "/nonexistent-media-dir";
    try {
        DemoServer server(options);
        FAIL() << "expected the server to refuse a missing media directory";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent-media-dir"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace kinlo::demo::testing
