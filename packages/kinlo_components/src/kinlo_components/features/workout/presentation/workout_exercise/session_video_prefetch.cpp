#include "kinlo_components/features/workout/presentation/workout_exercise/session_video_prefetch.h"

#include <algorithm>
#include <set>
#include <utility>

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/features/workout/presentation/workout_exercise/workout_session_controller.h"
#include "kinlo_components/services/platform_services.h"

namespace kinlo {

SessionVideoPrefetch::SessionVideoPrefetch(FileCache& cache, std::vector<std::string> videos, std::size_t atOnce)
    : _cache(cache),
      _order(std::move(videos)),
      _atOnce(std::max<std::size_t>(atOnce, 1)),
      _shown(_order.empty() ? std::nullopt : std::optional(_order.front())),
      _first(_shown) {
    for (const std::string& url : _order) _progress.emplace(url, Progress::waiting);
}

SessionVideoPrefetch::~SessionVideoPrefetch() {
    *_alive = false;
}

void SessionVideoPrefetch::start() {
    if (_started || _stopped) return;
    _started = true;
    pump();
}

void SessionVideoPrefetch::stop() {
    _stopped = true;
}

void SessionVideoPrefetch::show(const std::string& url) {
    if (url.empty()) return hide();
    if (!_progress.count(url)) {
        _order.insert(_order.begin(), url);
        _progress.emplace(url, Progress::waiting);
    }
    _shown = url;
    pump();
}

void SessionVideoPrefetch::hide() {
    _shown = _first;
    pump();
}

SessionVideoPrefetch::Progress SessionVideoPrefetch::progress(const std::string& url) const {
    const auto found = _progress.find(url);
    return found == _progress.end() ? Progress::waiting : found->second;
}

bool SessionVideoPrefetch::finished() const {
    return std::all_of(_progress.begin(), _progress.end(),
                       [](const auto& entry) { return entry.second == Progress::stored || entry.second == Progress::failed; });
}

bool SessionVideoPrefetch::pending(const std::string& url) const {
    const Progress now = progress(url);
    return now == Progress::waiting || now == Progress::fetching;
}

// A fetch that ends at once calls back into pump: the outer call goes round again instead.
void SessionVideoPrefetch::pump() {
    if (_pumping) {
        _pumpAgain = true;
        return;
    }
    _pumping = true;
    do {
        _pumpAgain = false;
        fill();
    } while (_pumpAgain);
    _pumping = false;
}

void SessionVideoPrefetch::fill() {
    if (!_started || _stopped) return;
    if (_shown && pending(*_shown)) {
        if (progress(*_shown) == Progress::waiting) begin(*_shown);
        return;
    }
    for (const std::string& url : _order) {
        if (_fetching >= _atOnce || _pumpAgain) return;
        if (progress(url) == Progress::waiting) begin(url);
    }
}

void SessionVideoPrefetch::begin(const std::string& url) {
    _progress[url] = Progress::fetching;
    ++_fetching;
    const std::weak_ptr<bool> alive = _alive;
    startDetached(_cache.fetch(url), [this, alive, url](const Outcome<CachedFile>& outcome) {
        if (alive.expired()) return;
        --_fetching;
        _progress[url] = outcome.ok() ? Progress::stored : Progress::failed;
        pump();
    });
}

std::vector<std::string> videosInPlayOrder(const Workout& workout) {
    std::vector<std::string> videos;
    std::set<std::string> seen;
    for (const WorkoutExercise& move : WorkoutSessionController::flatten(workout)) {
        const std::string& url = move.exerciseData.exerciseVideoUrl;
        if (!url.empty() && seen.insert(url).second) videos.push_back(url);
    }
    return videos;
}

const Provider<std::shared_ptr<SessionVideoPrefetch>> sessionVideoPrefetchProvider(
    "sessionVideoPrefetchProvider", Lifetime::autoDispose, [](const Ref& ref) -> std::shared_ptr<SessionVideoPrefetch> {
        const AsyncValue<Workout> loaded = ref.watch(buildrSessionLoadingControllerProvider);
        FileCache* cache = ref.read(platformServicesProvider).fileCache;
        if (loaded.kind() != AsyncValue<Workout>::Kind::data || cache == nullptr) return nullptr;
        auto prefetch = std::make_shared<SessionVideoPrefetch>(*cache, videosInPlayOrder(loaded.value()));
        ref.onDispose([prefetch] { prefetch->stop(); });
        prefetch->start();
        return prefetch;
    });

}  // namespace kinlo
