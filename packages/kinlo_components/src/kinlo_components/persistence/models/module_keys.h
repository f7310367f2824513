#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kinlo {

// A JSON value held by the configuration; nullptr when absent. Each configuration message brings new
// pointers, so a watcher that selects the pointer is rebuilt at every message.
using SharedJson = std::shared_ptr<const nlohmann::ordered_json>;

std::vector<std::string> defaultDashboardItems();

struct ModuleKeysChanges;

// The module's configuration, as the host last sent it.
struct ModuleKeys {
    std::string apiKey;
    std::string userId;
    std::optional<std::int64_t> assessmentId;
    bool isAppBarTransparent = false;
    std::string fontFamily = "Montserrat";
    std::string primaryColor = "#3E66B9";
    std::string startingPage = "directory";
    std::string apiBaseUrl;
    SharedJson textTheme;          // object
    SharedJson colorTheme;         // object
    SharedJson workoutCategories;  // array; each element is read as a workout category by its reader
    std::optional<std::int64_t> reliefId;
    std::vector<std::string> dashboardItems = defaultDashboardItems();

    ModuleKeys copyWith(const ModuleKeysChanges& changes) const;
    // The API key is masked: this text may end up in test output or crash reports.
    std::string toString() const;

    // The JSON fields compare by value; an absent one equals only another absent one.
    friend bool operator==(const ModuleKeys& a, const ModuleKeys& b);
};

// Fields to replace in copyWith; an unset member keeps the current value. For the optional fields,
// `std::optional<std::int64_t>{}` clears them.
struct ModuleKeysChanges {
    std::optional<std::string> apiKey{};
    std::optional<std::string> userId{};
    std::optional<std::optional<std::int64_t>> assessmentId{};
    std::optional<bool> isAppBarTransparent{};
    std::optional<std::string> fontFamily{};
    std::optional<std::string> primaryColor{};
    std::optional<std::string> startingPage{};
    std::optional<std::string> apiBaseUrl{};
    std::optional<SharedJson> textTheme{};
    std::optional<SharedJson> colorTheme{};
    std::optional<SharedJson> workoutCategories{};
    std::optional<std::optional<std::int64_t>> reliefId{};
    std::optional<std::vector<std::string>> dashboardItems{};
};

// The values of one configuration message, as handed to updateModuleKeys. Unset means "not given";
// for the JSON fields nullptr means "not given".
struct ModuleKeysUpdate {
    std::optional<std::string> apiBaseUrl{};
    std::optional<std::string> apiKey{};
    std::optional<std::int64_t> assessmentId{};
    SharedJson colorTheme{};
    std::optional<std::vector<std::string>> dashboardItems{};
    std::optional<std::string> fontFamily{};
    std::optional<bool> isAppBarTransparent{};
    std::optional<std::string> primaryColor{};
    std::optional<std::int64_t> reliefId{};
    std::optional<std::string> startingPage{};
    SharedJson textTheme{};
    std::optional<std::string> userId{};
    SharedJson workoutCategories{};
};

// apiKey, userId, workoutCategories and dashboardItems are always replaced (by the empty text, an
// empty list or the default items when not given); every other field is replaced only when given.
ModuleKeys mergeModuleKeys(const ModuleKeys& current, const ModuleKeysUpdate& update);

class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the host's configuration text. Throws ConfigurationError, naming the key, when the text is not a
// JSON object, a key holds the wrong JSON type or the API key holds a control character (it would
// reach a request header); the caller then leaves the current record unchanged.
ModuleKeysUpdate parseConfiguration(std::string_view jsonText);

}  // namespace kinlo
