#include "kinlo_components/persistence/models/module_keys.h"

#include <algorithm>
#include <sstream>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

namespace {

bool sameJson(const SharedJson& a, const SharedJson& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

template <class T>
void assignIf(T& field, const std::optional<T>& change) {
    if (change) field = *change;
}

// Debug text never throws, even for a string that is not valid UTF-8.
std::string dumpJson(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string quoted(const std::string& text) {
    return dumpJson(text);
}

std::string jsonText(const SharedJson& value) {
    return value ? dumpJson(*value) : "absent";
}

std::string integerText(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : "absent";
}

SharedJson share(nlohmann::ordered_json value) {
    return std::make_shared<const nlohmann::ordered_json>(std::move(value));
}

}  // namespace

std::vector<std::string> defaultDashboardItems() {
    return {"assessments", "prescriptions", "workout", "minis", "health-score"};
}

bool operator==(const ModuleKeys& a, const ModuleKeys& b) {
    return a.apiKey == b.apiKey && a.userId == b.userId && a.assessmentId == b.assessmentId &&
           a.isAppBarTransparent == b.isAppBarTransparent && a.fontFamily == b.fontFamily &&
           a.primaryColor == b.primaryColor && a.startingPage == b.startingPage &&
           a.apiBaseUrl == b.apiBaseUrl && sameJson(a.textTheme, b.textTheme) &&
           sameJson(a.colorTheme, b.colorTheme) && sameJson(a.workoutCategories, b.workoutCategories) &&
           a.reliefId == b.reliefId && a.dashboardItems == b.dashboardItems;
}

ModuleKeys ModuleKeys::copyWith(const ModuleKeysChanges& changes) const {
    ModuleKeys copy = *this;
    assignIf(copy.apiKey, changes.apiKey);
    assignIf(copy.userId, changes.userId);
    assignIf(copy.assessmentId, changes.assessmentId);
    assignIf(copy.isAppBarTransparent, changes.isAppBarTransparent);
    assignIf(copy.fontFamily, changes.fontFamily);
    assignIf(copy.primaryColor, changes.primaryColor);
    assignIf(copy.startingPage, changes.startingPage);
    assignIf(copy.apiBaseUrl, changes.apiBaseUrl);
    assignIf(copy.textTheme, changes.textTheme);
    assignIf(copy.colorTheme, changes.colorTheme);
    assignIf(copy.workoutCategories, changes.workoutCategories);
    assignIf(copy.reliefId, changes.reliefId);
    assignIf(copy.dashboardItems, changes.dashboardItems);
    return copy;
}

std::string ModuleKeys::toString() const {
    std::ostringstream out;
    out << "ModuleKeys(apiKey: " << (apiKey.empty() ? "\"\"" : "***") << ", userId: " << quoted(userId)
        << ", assessmentId: " << integerText(assessmentId)
        << ", isAppBarTransparent: " << (isAppBarTransparent ? "true" : "false")
        << ", fontFamily: " << quoted(fontFamily) << ", primaryColor: " << quoted(primaryColor)
        << ", startingPage: " << quoted(startingPage) << ", apiBaseUrl: " << quoted(apiBaseUrl)
        << ", textTheme: " << jsonText(textTheme) << ", colorTheme: " << jsonText(colorTheme)
        << ", workoutCategories: " << jsonText(workoutCategories) << ", reliefId: " << integerText(reliefId)
        << ", dashboardItems: " << dumpJson(dashboardItems) << ")";
    return out.str();
}

ModuleKeys mergeModuleKeys(const ModuleKeys& current, const ModuleKeysUpdate& update) {
    ModuleKeys next = current;
    next.apiKey = update.apiKey.value_or("");
    next.userId = update.userId.value_or("");
    next.workoutCategories =
        update.workoutCategories ? update.workoutCategories : share(nlohmann::ordered_json::array());
    next.dashboardItems = update.dashboardItems ? *update.dashboardItems : defaultDashboardItems();
    if (update.assessmentId) next.assessmentId = update.assessmentId;
    if (update.reliefId) next.reliefId = update.reliefId;
    assignIf(next.isAppBarTransparent, update.isAppBarTransparent);
    assignIf(next.fontFamily, update.fontFamily);
    assignIf(next.primaryColor, update.primaryColor);
    assignIf(next.startingPage, update.startingPage);
    assignIf(next.apiBaseUrl, update.apiBaseUrl);
    if (update.textTheme) next.textTheme = update.textTheme;
    if (update.colorTheme) next.colorTheme = update.colorTheme;
    return next;
}

namespace {

// A theme member must be an object or null; null and missing both mean "not given".
SharedJson themeMap(json::Object theme, std::string_view key, std::string_view path) {
    auto value = json::member(theme, key);
    if (!value) return nullptr;
    json::requireObject(*value, path);
    return share(json::toOrderedJson(*value));
}

// C0 controls (NUL, TAB, CR, LF, ...) and DEL.
bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

ModuleKeysUpdate readConfiguration(json::Element root) {
    auto object = json::requireObject(root, "configuration");
    ModuleKeysUpdate update;

    if (auto theme = json::member(object, "theme")) {
        auto themeObject = json::requireObject(*theme, "theme");
        update.textTheme = themeMap(themeObject, "text_styles", "theme.text_styles");
        update.colorTheme = themeMap(themeObject, "colors", "theme.colors");
    } else {
        update.textTheme = share(nlohmann::ordered_json::object());
        update.colorTheme = share(nlohmann::ordered_json::object());
    }

    update.apiKey = json::optionalString(object, "apiKey");
    // The key goes verbatim into a request header, where CR or LF would start new headers or a whole
    // new request. The text names the field only: the key is a secret.
    if (update.apiKey && hasControlCharacter(*update.apiKey)) {
        throw json::JsonError("apiKey: control characters are not allowed");
    }
    update.userId = json::optionalString(object, "userId");
    update.assessmentId = json::optionalInt(object, "assessmentId");
    update.primaryColor = json::optionalString(object, "primaryColor");
    update.isAppBarTransparent = json::optionalBool(object, "isAppBarTransparent");
    update.fontFamily = json::optionalString(object, "fontFamily");
    update.startingPage = json::optionalString(object, "startingPage");
    update.apiBaseUrl = json::optionalString(object, "apiBaseUrl");
    update.reliefId = json::optionalInt(object, "reliefId");

    if (auto categories = json::member(object, "workout_categories")) {
        json::requireArray(*categories, "workout_categories");
        // Only the list is checked here: its reader, the pre-made sessions, reads each element as a
        // workout category and deals with one that is not.
        update.workoutCategories = share(json::toOrderedJson(*categories));
    }

    if (auto items = json::optionalArray(object, "dashboard_items")) {
        update.dashboardItems = json::decodeArray(*items, "dashboard_items", [](json::Element element) {
            return json::requireString(element, {});
        });
    }
    return update;
}

}  // namespace

ModuleKeysUpdate parseConfiguration(std::string_view jsonText) {
    try {
        auto document = json::Document::parse(jsonText);
        return readConfiguration(document.root());
    } catch (const json::JsonError& error) {
        throw ConfigurationError(std::string("invalid configuration: ") + error.what());
    }
}

}  // namespace kinlo
