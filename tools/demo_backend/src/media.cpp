#include "media.h"

#include <stdexcept>

namespace kinlo::demo {

MediaEndpoints::MediaEndpoints(std::filesystem::path directory) : _directory(std::move(directory)) {}

void MediaEndpoints::mount(Routes& routes) {
    httplib::Server& server = routes.server();
    // httplib's own table says audio/mp3, which GStreamer does not recognise.
    server.set_file_extension_and_mimetype_mapping("mp3", "audio/mpeg");
    server.set_file_extension_and_mimetype_mapping("mp4", "video/mp4");
    server.set_file_extension_and_mimetype_mapping("jpg", "image/jpeg");
    server.set_file_extension_and_mimetype_mapping("png", "image/png");
    // File answers honour Range by themselves; the header tells players they may seek.
    const httplib::Headers headers = {{"Accept-Ranges", "bytes"}, {"Cache-Control", "max-age=86400"}};
    if (!server.set_mount_point("/media", _directory.string(), headers)) {
        throw std::runtime_error("media directory " + _directory.string() + " does not exist");
    }
}

}  // namespace kinlo::demo
