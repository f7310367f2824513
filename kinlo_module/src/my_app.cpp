#include "my_app.h"

#include "kinlo_components/navigation/routes.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/theme/color_theme_provider.h"
#include "kinlo_components/theme/root_theme.h"
#include "kinlo_components/theme/text_theme_provider.h"
#include "kinlo_components/theme/ui/theme_model.h"

namespace kinlo {

MyApp::MyApp(Container& container, NavigationStack& stack, ThemeModel& theme, QObject* parent)
    : QObject(parent), _container(container), _stack(stack), _theme(theme) {
    // Narrowed to the six values the root view uses: other configuration changes leave it alone.
    auto captured = [](const ModuleKeys& k) {
        return Captured{k.startingPage,        k.assessmentId, k.reliefId,
                        k.isAppBarTransparent, k.primaryColor, k.fontFamily};
    };
    _subscriptions.push_back(
        _container.listenSelected(moduleKeys(), captured, [this](const Captured&) { scheduleBuild(); }));
    _subscriptions.push_back(
        _container.listen(colorThemeNotifierProvider, [this](const ColorTheme&) { scheduleBuild(); }));
    _subscriptions.push_back(
        _container.listen(textThemeNotifierProvider, [this](const TextTheme&) { scheduleBuild(); }));
    build();
}

void MyApp::scheduleBuild() {
    // One message changes up to three of the watched values: rebuild once, after all of them.
    if (_buildPending) return;
    _buildPending = true;
    _container.scheduler().post([this, alive = std::weak_ptr<bool>(_alive)] {
        if (alive.expired()) return;
        _buildPending = false;
        build();
    });
}

void MyApp::build() {
    const ModuleKeys keys = _container.read(moduleKeys());
    const ColorTheme colors = _container.read(colorThemeNotifierProvider);
    const TextTheme text = _container.read(textThemeNotifierProvider);

    _theme.apply(colors, text.withColor(colors.kinloBlack.color()), resolvePrimaryColor(keys.primaryColor),
                 keys.isAppBarTransparent, QString::fromStdString(keys.fontFamily));

    const std::string key = navigationKey(keys.startingPage);
    if (key != _identityKey) {
        _identityKey = key;
        _stack.reset(routeForStartingPage(keys.startingPage, keys.assessmentId, keys.reliefId));
    }
}

}  // namespace kinlo
