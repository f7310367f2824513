#pragma once

#include <filesystem>

#include "endpoint_group.h"

namespace kinlo::demo {

// Serves the generated videos, images and audio clips under /media/, with byte ranges for seeking players.
class MediaEndpoints : public EndpointGroup {
public:
    explicit MediaEndpoints(std::filesystem::path directory);

    // Fails (throws std::runtime_error) when the directory does not exist.
    void mount(Routes& routes) override;

private:
    std::filesystem::path _directory;
};

}  // namespace kinlo::demo
