#include <gtest/gtest.h>

#include "kinlo_testing/fake_http_transport.h"
#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/services/api_client_providers.h"
#include "kinlo_components/services/platform_services.h"

namespace kinlo {
namespace {

class ApiClientProviders : public ::testing::Test {
protected:
    ApiClientProviders() {
        container.overrideWithValue(platformServicesProvider, PlatformServices{&http, nullptr, nullptr});
    }
    void configure(const char* key, const char* base) {
        container.read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys({.apiBaseUrl = base, .apiKey = key});
    }
    std::string header(const HttpRequest& request, const std::string& name) {
        for (const auto& h : request.headers)
            if (h.name == name) return h.value;
        return "<missing>";
    }
    template <class T>
    T run(Task<T> task) {
        std::optional<T> result;
        startDetached(std::move(task), [&](Outcome<T> o) {
            if (o.ok()) result.emplace(std::move(std::get<0>(o.value)));
        });
        scheduler.runPending();
        return *result;
    }

    ManualScheduler scheduler;
    Container container{scheduler};
    FakeHttpTransport http;
};

TEST_F(ApiClientProviders, ANewConfigurationReplacesTheClientAndItsKey) {
    configure("first", "http://one.test");
    auto sub = container.listen<std::shared_ptr<const KinloApi>>(apiClientProvider, [](const auto&) {});
    auto before = container.read<std::shared_ptr<const KinloApi>>(apiClientProvider);
    configure("second", "http://two.test:81");
    auto after = container.read<std::shared_ptr<const KinloApi>>(apiClientProvider);
    EXPECT_NE(before, after);

    http.reply(200, "{}");
    run(after->get("/api/v1/assessments"));
    EXPECT_EQ(http.lastRequest().url, "http://two.test:81/api/v1/assessments");
    EXPECT_EQ(header(http.lastRequest(), "Authorization"), "Apikey second");
}

TEST_F(ApiClientProviders, SecondClientReadsTheConfigurationAtEachFreshBuild) {
    configure("first", "http://one.test/base");
    auto client = container.read<std::shared_ptr<const HttpClient>>(httpClientProvider);
    configure("second", "http://two.test");
    // Still the client built from the first configuration: it does not follow changes.
    http.reply(200, R"({"success": true})");
    run(client->get("/api/v1/movement_health/score"));
    EXPECT_EQ(http.lastRequest().url, "http://one.test/base/api/v1/movement_health/score");
    EXPECT_EQ(header(http.lastRequest(), "authorization"), "Apikey first");

    scheduler.runPending();  // nothing holds the unit: it is discarded
    auto fresh = container.read<std::shared_ptr<const HttpClient>>(httpClientProvider);
    http.reply(200, R"({"success": true})");
    run(fresh->get("/api/v1/movement_health/score"));
    EXPECT_EQ(http.lastRequest().url, "http://two.test/api/v1/movement_health/score");
    EXPECT_EQ(header(http.lastRequest(), "authorization"), "Apikey second");
}

}  // namespace
}  // namespace kinlo
