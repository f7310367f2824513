#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_components/features/workout/domain/workout.h"
#include "kinlo_runtime/platform/file_cache.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// Downloads every move's video of a workout into the file cache while its overview shows, so that
// a session whose videos all arrived plays through with no network. Videos go in the order the
// moves play, `atOnce` at a time, except that the video the user sees now or next (the first move's,
// from the overview) downloads alone until it is stored: nothing competes with it, so a prefetch
// never slows the first move on a slow network.
class SessionVideoPrefetch {
public:
    static constexpr std::size_t kAtOnce = 2;
    enum class Progress { waiting, fetching, stored, failed };

    SessionVideoPrefetch(FileCache& cache, std::vector<std::string> videos, std::size_t atOnce = kAtOnce);
    SessionVideoPrefetch(const SessionVideoPrefetch&) = delete;
    SessionVideoPrefetch& operator=(const SessionVideoPrefetch&) = delete;
    ~SessionVideoPrefetch();

    // Starts the first videos; each one that ends starts the next.
    void start();
    // Starts nothing more. Downloads under way finish in the cache, which offers no way to cancel.
    void stop();
    // A screen plays `url` now, or next: it starts at once if it still waits, and no other download
    // starts until it has ended. A video that is no move's is fetched too (the screen fetches it anyway).
    void show(const std::string& url);
    // Back to the overview: the first move's video is the one seen next.
    void hide();

    // The videos in the order they are fetched: play order, a video shown that is no move's first.
    const std::vector<std::string>& videos() const { return _order; }
    // Of a video of `videos()`; waiting for any other URL.
    Progress progress(const std::string& url) const;
    // Every video stored or failed.
    bool finished() const;
    // Downloads under way, started here.
    std::size_t fetching() const { return _fetching; }

private:
    void pump();
    void fill();
    void begin(const std::string& url);
    bool pending(const std::string& url) const;

    FileCache& _cache;
    std::vector<std::string> _order;
    std::map<std::string, Progress> _progress;
    const std::size_t _atOnce;
    std::size_t _fetching = 0;
    // The video seen now or next; none when the workout has no video.
    std::optional<std::string> _shown;
    const std::optional<std::string> _first;
    bool _started = false;
    bool _stopped = false;
    bool _pumping = false;
    bool _pumpAgain = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The distinct, non-empty video URLs of the workout's moves, in the order the session plays them
// (every block and repetition; a block of 0 repetitions plays nothing).
std::vector<std::string> videosInPlayOrder(const Workout& workout);

// The prefetch of the loaded workout's videos, started when the workout has loaded; none while it
// loads or failed. The overview watches it, so it lives while the overview is on the stack (also
// under the session page) and stops when the overview leaves.
extern const Provider<std::shared_ptr<SessionVideoPrefetch>> sessionVideoPrefetchProvider;

}  // namespace kinlo
