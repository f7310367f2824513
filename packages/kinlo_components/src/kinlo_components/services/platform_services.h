#pragma once

#include "kinlo_runtime/platform/audio_player.h"
#include "kinlo_runtime/platform/file_cache.h"
#include "kinlo_runtime/platform/host_channel.h"
#include "kinlo_runtime/platform/http_transport.h"
#include "kinlo_runtime/platform/video_controller.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// The platform facilities of one module instance, given to the container at start-up.
struct PlatformServices {
    HttpTransport* http = nullptr;
    HostChannel* hostChannel = nullptr;
    ModuleExit* moduleExit = nullptr;
    FileCache* fileCache = nullptr;
    VideoControllerFactory* videoControllers = nullptr;
    AudioPlayerFactory* audioPlayers = nullptr;
    // None where the platform has no audio session (the Linux desktop).
    AudioSession* audioSession = nullptr;
};

// Overridden with the real services at start-up (and with fakes in tests).
extern const Provider<PlatformServices> platformServicesProvider;

}  // namespace kinlo
