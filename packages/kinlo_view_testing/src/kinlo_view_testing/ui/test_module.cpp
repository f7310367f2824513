#include "kinlo_view_testing/ui/test_module.h"

#include "kinlo_components/navigation/ui/engine_services.h"

namespace kinlo::testing {

TestModule::TestModule(HttpTransport* http, FileCache* files, VideoControllerFactory* videos, AudioPlayerFactory* audio,
                       double timeScale)
    : _scheduler(timeScale) {
    _container.overrideWithValue(platformServicesProvider, PlatformServices{http, &_channel, &_exit, files, videos, audio});
}

void TestModule::provideTo(QQmlEngine& engine) {
    provideToEngine(engine, &_navigator);
    provideToEngine(engine, &_theme);
}

}  // namespace kinlo::testing
