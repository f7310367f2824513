#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "kinlo_components/navigation/navigation_stack.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

class ThemeModel;

// The root view's logic: styles the module from the configuration and the two theme units, and
// chooses the first page; a new starting page (identity key) replaces the whole page stack.
class MyApp : public QObject {
    Q_OBJECT

public:
    MyApp(Container& container, NavigationStack& stack, ThemeModel& theme, QObject* parent = nullptr);

    const std::string& identityKey() const { return _identityKey; }

private:
    struct Captured {
        std::string startingPage;
        std::optional<std::int64_t> assessmentId;
        std::optional<std::int64_t> reliefId;
        bool isAppBarTransparent = false;
        std::string primaryColor;
        std::string fontFamily;
        bool operator==(const Captured&) const = default;
    };

    void build();
    void scheduleBuild();

    Container& _container;
    NavigationStack& _stack;
    ThemeModel& _theme;
    std::string _identityKey;
    std::vector<Subscription> _subscriptions;
    bool _buildPending = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kinlo
