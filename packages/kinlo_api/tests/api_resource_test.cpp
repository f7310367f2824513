/*
 * Checks how a scripted HTTP reply becomes a decoded record, an absent record, a finished submit
 * or an ApiClientError. Each table row holds one reply and one expectation; the fixture loads the
 * reply into a fake transport, and the test body runs the chosen operation to its end with runNow
 * and compares the outcome. The expected error texts of the rows come from two small helpers, so
 * their wording is pinned in one place. Separate tests cover failures that do not stem from the
 * reply itself: a transport error and a decoder that throws.
 */
#include "kinlo_api/api_resource.h"

#include <gtest/gtest.h>

#include "kinlo_testing/fake_http_transport.h"
#include "run_now.h"

namespace kinlo {
namespace {

// The defaulted comparison lets a test check a whole record at once, also against an optional that
// may hold one.
struct Sample {
    std::int64_t id;
    std::string name;
    bool operator==(const Sample&) const = default;
};

// Both fields are required and strictly typed: the table expects an id of "7" or 7.0 to end as an
// invalid response.
Sample decodeSample(json::Element element) {
    const json::Object object = json::requireObject(element, "result");
    return Sample{json::requireInt(object, "id"), json::requireString(object, "name")};
}

enum class Operation { Record, OptionalRecord, Submit };

struct Expect {
    // Value and None stand for a returned record or its absence, Done for a submit that returns,
    // Cause for an ApiClientError. The value field is read only for Value, the cause field only
    // for Cause.
    enum Kind { Value, None, Done, Cause } kind;
    Sample value{};
    std::string cause;
};

struct PatternCase {
    const char* name;
    Operation operation;
    int status;
    std::string body;
    Expect expect;
};

// Serves only as the opening of error texts; the request itself goes to /api/v1/things/7.
constexpr const char* kLabel = "GET /things/7";
const std::string kSampleBody = R"({"success":true,"result":{"id":7,"name":"Squat"}})";

Expect value(Sample sample) { return {Expect::Value, std::move(sample), {}}; }
Expect none() { return {Expect::None, {}, {}}; }
Expect done() { return {Expect::Done, {}, {}}; }
Expect cause(std::string text) { return {Expect::Cause, {}, std::move(text)}; }

// The body is quoted as it is, without escaping, so "{}" gives: GET /things/7 returned invalid
// response "{}".
std::string invalid(const std::string& body) {
    return std::string(kLabel) + " returned invalid response \"" + body + "\"";
}
std::string status(int code, const std::string& body) {
    return std::string(kLabel) + " returned status " + std::to_string(code) +
           " with the following response: \"" + body + "\"";
}

class ResourcePatternTest : public ::testing::TestWithParam<PatternCase> {
protected:
    // The reply has to be queued before the test body makes its request.
    ResourcePatternTest() { _transport.reply(GetParam().status, GetParam().body); }
    Task<ApiResponse> request() { return _api.get("/api/v1/things/7"); }

    // Declared before _api, which is constructed from it: members are initialised in the order of
    // their declaration.
    FakeHttpTransport _transport;
    KinloApi _api{"k", "http://h", _transport};
};

// A normal return where a cause was expected fails at the kind check of its case, and a cause
// where a record was expected fails in the handler, so neither passes unnoticed. Exceptions of
// other types are not caught here.
TEST_P(ResourcePatternTest, TurnsTheResponseIntoARecordOrACause) {
    const PatternCase& c = GetParam();
    try {
        switch (c.operation) {
        case Operation::Record: {
            const Sample record = runNow(fetchRecord<Sample>(kLabel, request(), decodeSample));
            ASSERT_EQ(c.expect.kind, Expect::Value);
            EXPECT_EQ(record, c.expect.value);
            break;
        }
        case Operation::OptionalRecord: {
            const auto record =
                runNow(fetchOptionalRecord<Sample>(kLabel, request(), decodeSample));
            if (c.expect.kind == Expect::None) {
                EXPECT_FALSE(record.has_value());
            } else {
                ASSERT_EQ(c.expect.kind, Expect::Value);
                // An empty optional never equals a Sample, so a record missing by mistake fails
                // here.
                EXPECT_EQ(record, c.expect.value);
            }
            break;
        }
        case Operation::Submit:
            runNow(submit(kLabel, request()));
            EXPECT_EQ(c.expect.kind, Expect::Done);
            break;
        }
    } catch (const ApiClientError& error) {
        ASSERT_EQ(c.expect.kind, Expect::Cause) << error.what();
        EXPECT_EQ(error.cause(), c.expect.cause);
    }
}

// Only status 200 counts as success: 201 gives a status cause although its body would decode. A
// 404 means an absent record for OptionalRecord alone, while a 200 without a result is invalid
// even there. Submit does not look at a 200 body, so "not json" passes. The names become part of
// the test names and must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourcePatternTest,
    ::testing::Values(
        PatternCase{"Ok", Operation::Record, 200, kSampleBody, value({7, "Squat"})},
        PatternCase{"EmptyObject", Operation::Record, 200, "{}", cause(invalid("{}"))},
        PatternCase{"NullResult", Operation::Record, 200, R"({"result":null})",
                    cause(invalid(R"({"result":null})"))},
        PatternCase{"NotJson", Operation::Record, 200, "<html>oops</html>",
                    cause(invalid("<html>oops</html>"))},
        PatternCase{"TopLevelArray", Operation::Record, 200, R"([{"result":{}}])",
                    cause(invalid(R"([{"result":{}}])"))},
        PatternCase{"MistypedField", Operation::Record, 200, R"({"result":{"id":"7","name":"x"}})",
                    cause(invalid(R"({"result":{"id":"7","name":"x"}})"))},
        PatternCase{"FloatForInteger", Operation::Record, 200, R"({"result":{"id":7.0,"name":"x"}})",
                    cause(invalid(R"({"result":{"id":7.0,"name":"x"}})"))},
        PatternCase{"Created", Operation::Record, 201, kSampleBody,
                    cause(status(201, kSampleBody))},
        PatternCase{"NoContent", Operation::Record, 204, "", cause(status(204, ""))},
        PatternCase{"NotFoundOnRecord", Operation::Record, 404, "missing",
                    cause(status(404, "missing"))},
        PatternCase{"ServerErrorQuotesKept", Operation::Record, 500, R"({"error":"x"})",
                    cause(status(500, R"({"error":"x"})"))},
        PatternCase{"OptionalOk", Operation::OptionalRecord, 200, kSampleBody,
                    value({7, "Squat"})},
        PatternCase{"OptionalNotFound", Operation::OptionalRecord, 404, "nope", none()},
        PatternCase{"OptionalEmptyObject", Operation::OptionalRecord, 200, "{}",
                    cause(invalid("{}"))},
        PatternCase{"OptionalServerError", Operation::OptionalRecord, 500, "oops",
                    cause(status(500, "oops"))},
        PatternCase{"SubmitIgnoresBody", Operation::Submit, 200, "not json", done()},
        PatternCase{"SubmitCreated", Operation::Submit, 201, "{}", cause(status(201, "{}"))},
        PatternCase{"SubmitNotFound", Operation::Submit, 404, "", cause(status(404, ""))}),
    [](const auto& info) { return info.param.name; });

// The text must carry nothing around the cause, whether the error is made from a status or from a
// ready text.
TEST(ApiClientErrorTest, TextIsTheCauseAlone) {
    const std::string cause = R"(GET /assessments returned status 500 with the following response: "oops")";
    try {
        throw ApiClientError::status("GET /assessments", 500, "oops");
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), cause);
    }
    EXPECT_EQ(ApiClientError(cause).cause(), cause);
}

// A request that got no reply keeps its own exception type, so callers can tell it from a reply
// that was no good.
TEST(ResourcePatternErrorsTest, TransportFailureIsNotTurnedIntoACause) {
    FakeHttpTransport transport;
    transport.fail("Host unreachable");
    KinloApi api("k", "http://h", transport);
    EXPECT_THROW(runNow(fetchRecord<Sample>(kLabel, api.get("/api/v1/x"), decodeSample)),
                 HttpTransportError);
}

TEST(ResourcePatternErrorsTest, AnyDecoderFailureIsTheInvalidResponseCause) {
    FakeHttpTransport transport;
    transport.reply(200, kSampleBody);
    KinloApi api("k", "http://h", transport);
    // The reply is valid, so only the decoder can fail. Its text "index 3" must not surface: the
    // cause quotes the body instead.
    const auto decodeThrowing = [](json::Element) -> Sample { throw std::out_of_range("index 3"); };
    EXPECT_EQ(failureText(fetchRecord<Sample>(kLabel, api.get("/api/v1/x"), decodeThrowing)),
              invalid(kSampleBody));
}

}  // namespace
}  // namespace kinlo
