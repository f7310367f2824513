#include "kinlo_runtime/state/container.h"

#include <algorithm>
#include <cstdio>

namespace kinlo {
namespace detail {

void NodeLife::destroy() { delete this; }

Listener::~Listener() {
    if (source) source->removeListener(this);
}

void ListenerDeleter::operator()(Listener* listener) const noexcept {
    if (listener->kind == Listener::Kind::callback) {
        static_cast<CallbackListener*>(listener)->release();
    } else {
        delete listener;
    }
}

// The listener rule (see CallbackListener) lives in these three functions.
void CallbackListener::deliver() {
    struct Finish {
        CallbackListener* self;
        ~Finish() {
            self->_running = false;
            if (self->_released) delete self;
        }
    } finish{this};
    _running = true;
    call();
}

void CallbackListener::release() noexcept {
    if (!_running) {
        delete this;
        return;
    }
    if (source) source->removeListener(this);
    if (pending) graph->dropCallback(*this);
    pending = false;
    _released = true;
}

CallbackListener::~CallbackListener() {
    if (pending) graph->dropCallback(*this);
}

NodeBase::NodeBase(Graph& graph, UnitId id) : _graph(graph), _id(std::move(id)), _life(new NodeLife{this}) {}

bool NodeBase::keepAlive() const { return _id.def->lifetime() == Lifetime::keepAlive; }

NodeBase::~NodeBase() {
    _life->node = nullptr;
    _life->release();
    for (Listener* listener : _listeners)
        if (listener) listener->source = nullptr;
}

void NodeBase::addListener(Listener* listener) {
    listener->source = this;
    listener->indexInSource = _listeners.size();
    _listeners.push_back(listener);
    ++_liveListeners;
}

void NodeBase::removeListener(Listener* listener) {
    _listeners[listener->indexInSource] = nullptr;
    listener->source = nullptr;
    --_liveListeners;
    // Tombstones keep the notification order stable; compact once they are the majority.
    if (_liveListeners * 2 < _listeners.size()) {
        std::size_t next = 0;
        for (Listener* l : _listeners) {
            if (!l) continue;
            l->indexInSource = next;
            _listeners[next++] = l;
        }
        _listeners.resize(next);
    }
    if (_liveListeners == 0) _graph.scheduleDisposeCheck(*this);
}

void NodeBase::firstBuild() {
    _built = true;
    beginBuild();
    build(false, true);
    endBuild();
}

void NodeBase::rebuild(bool isRefresh) {
    if (_disposed) return;
    if (!_built) {
        ensureBuilt();
        return;
    }
    beginBuild();
    build(isRefresh, false);
    endBuild();
}

void NodeBase::beginBuild() {
    ++_generation;
    runDisposeCallbacks();
    _edgeCursor = 0;
    _building = true;
    _graph.buildStarted();
}

void NodeBase::endBuild() {
    _building = false;
    if (_edgeCursor < _edges.size()) [[unlikely]]
        dropUntakenEdges();
    _graph.buildEnded();
}

void NodeBase::dropUntakenEdges() {
    // Edges the new build did not take again are dropped now; their sources may be discarded
    // at the end of the turn if nothing else watches them.
    _edges.erase(_edges.begin() + std::ptrdiff_t(_edgeCursor), _edges.end());
}

void NodeBase::addEdge(ListenerPtr edge) {
    _edges.push_back(std::move(edge));
    std::swap(_edges[_edgeCursor], _edges.back());
    ++_edgeCursor;
}

Listener* NodeBase::reusableEdge(NodeBase* source, bool selected) {
    const auto kind = selected ? Listener::Kind::selectedWatch : Listener::Kind::watch;
    auto matches = [&](const ListenerPtr& e) { return e->kind == kind && e->source == source; };
    if (!selected) {
        for (std::size_t i = 0; i < _edgeCursor; ++i)
            if (matches(_edges[i])) return _edges[i].get();
    }
    for (std::size_t i = _edgeCursor; i < _edges.size(); ++i) {
        if (matches(_edges[i])) {
            std::swap(_edges[i], _edges[_edgeCursor]);
            return _edges[_edgeCursor++].get();
        }
    }
    return nullptr;
}

void NodeBase::changed() { _graph.markChanged(*this); }

void NodeBase::rankBelowSlow(const NodeBase& source) {
    if (pushDepth(source._depth + 1)) return;
    // The watch just taken closed a cycle: the push came back round to this node. Drop that
    // watch, so that propagation never goes round it, and fail this build.
    for (std::size_t i = _edgeCursor; i-- > 0;) {
        if (_edges[i]->source != &source) continue;
        _edges.erase(_edges.begin() + std::ptrdiff_t(i));
        --_edgeCursor;
    }
    refuseSelfDependency();
}

bool NodeBase::pushDepth(int depth) {
    // Back on the path of this push: the dependents lead round to this node.
    if (_ranking) return false;
    _ranking = true;
    _depth = depth;
    if (queued) _graph.requeue(*this);
    bool acyclic = true;
    for (Listener* l : _listeners) {
        if (!l || l->kind == Listener::Kind::callback) continue;
        NodeBase& dependent = *static_cast<WatchEdge*>(l)->dependent;
        if (dependent._depth <= depth && !dependent.pushDepth(depth + 1)) acyclic = false;
    }
    _ranking = false;
    return acyclic;
}

void NodeBase::refuseSelfDependency() const {
    throw StateError(std::string("unit '") + name() + "' depends on itself");
}

void NodeBase::refuseStaleRef() {
    throw StateError("a build used its Ref after the unit was rebuilt or disposed");
}

void NodeBase::refuseLateWatch(const NodeBase& source) const {
    throw StateError(std::string("unit '") + name() + "' watched '" + source.name() +
                     "' after its build's first co_await; take every watch before it");
}

void NodeBase::runDisposeCallbacksSlow() {
    auto callbacks = std::move(_disposeCallbacks);
    _disposeCallbacks.clear();
    for (auto& fn : callbacks) {
        try {
            fn();
        } catch (...) {
            _graph.reportCallbackError(name(), std::current_exception());
        }
    }
}

void NodeBase::dispose() {
    if (_disposed) return;
    auto keep = shared_from_this();
    _disposed = true;
    ++_generation;
    runDisposeCallbacks();
    _edges.clear();
    _graph.forget(*this);
}

namespace {
void printInDebugBuilds([[maybe_unused]] const char* unitName,
                        [[maybe_unused]] const std::exception_ptr& error) {
#ifndef NDEBUG
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kinlo: a callback of unit '%s' failed: %s\n", unitName, e.what());
    } catch (...) {
        std::fprintf(stderr, "kinlo: a callback of unit '%s' failed\n", unitName);
    }
#endif
}
}  // namespace

Graph::Graph(Container& owner, Scheduler& scheduler)
    : _owner(owner), _scheduler(scheduler), _reportCallbackError(printInDebugBuilds) {}

void Graph::reportCallbackError(const char* unitName, std::exception_ptr error) noexcept {
    try {
        if (_reportCallbackError) _reportCallbackError(unitName, std::move(error));
    } catch (...) {
        // A reporter that fails has nobody left to tell.
    }
}

Graph::~Graph() {
    _tearingDown = true;
    *_alive = false;
    for (auto* list : {&_callbacks, &_delivering})
        for (auto* l : *list)
            if (l) l->pending = false;
    for (auto& [id, node] : _nodes) {
        node->_disposed = true;
        node->runDisposeCallbacks();
        for (Listener* l : node->_listeners)
            if (l) l->source = nullptr;
        node->_listeners.clear();
    }
    for (auto& [id, node] : _nodes) {
        for (auto& e : node->_edges) e->source = nullptr;
    }
    _nodes.clear();
}

NodeBase& Graph::obtain(const UnitId& id) {
    auto it = _nodes.find(id);
    if (it == _nodes.end()) {
        if (_tearingDown) throw StateError("a unit was read while the container was being destroyed");
        auto node = id.def->createNode(*this, id);
        it = _nodes.emplace(id, std::move(node)).first;
    }
    NodeBase& node = *it->second;
    node.ensureBuilt();
    return node;
}

void Graph::install(const UnitId& id, std::shared_ptr<NodeBase> node) {
    if (_nodes.count(id))
        throw StateError(std::string("unit '") + id.def->name() + "' was overridden after its first use");
    _nodes.emplace(id, std::move(node));
}

void Graph::markChanged(NodeBase& node) {
    // Listeners added while we walk (none should be) are not told about this change.
    const std::size_t count = node._listeners.size();
    for (std::size_t i = 0; i < count && i < node._listeners.size(); ++i) {
        if (Listener* l = node._listeners[i]) l->sourceChanged();
    }
    if (_activeBuilds == 0) flush();
}

void Graph::dropCallback(CallbackListener& listener) {
    for (auto* list : {&_callbacks, &_delivering})
        std::replace(list->begin(), list->end(), &listener, static_cast<CallbackListener*>(nullptr));
}

void Graph::flush() {
    if (_flushing || _activeBuilds > 0) return;
    _flushing = true;
    // Recompute every dirty unit, lowest rank first, before any outside callback runs, so that
    // watchers never see a half-updated graph; then deliver, and repeat if callbacks wrote.
    while (_dirtyCount > 0 || !_callbacks.empty()) {
        rebuildDirty();
        deliverCallbacks();
    }
    _flushing = false;
    _graveyard.clear();
}

void Graph::rebuildDirty() {
    std::size_t depth = 0;
    while (_dirtyCount > 0) {
        while (depth < _dirtyByDepth.size() && _dirtyByDepth[depth].empty()) ++depth;
        if (depth == _dirtyByDepth.size()) break;
        // Swapped with a kept buffer, not moved out: both keep their capacity from pass to pass.
        _pass.clear();
        _pass.swap(_dirtyByDepth[depth]);
        for (NodeBase* n : _pass) {
            // Skipped: rebuilt or disposed earlier in this pass, or queued again at a lower rank.
            if (!n->queued || n->queuedDepth != static_cast<int>(depth)) continue;
            n->queued = false;
            --_dirtyCount;
            if (n->disposed()) continue;
            // A build's own failure is its error, and callbacks report their own.
            n->rebuild(false);
        }
        // A rebuild may have queued nodes of lower rank (a unit invalidated from a build).
        depth = 0;
    }
    _pass.clear();
}

void Graph::deliverCallbacks() {
    if (_callbacks.empty()) return;
    // A callback may drop a later one (a view closing another): dropped ones are nulled.
    _delivering.clear();
    _delivering.swap(_callbacks);
    // By index: a callback may flush again, which empties _delivering under this loop.
    for (std::size_t i = 0; i < _delivering.size(); ++i) {  // NOLINT(modernize-loop-convert)
        CallbackListener* l = _delivering[i];
        if (!l) continue;
        l->pending = false;
        // Alive until the flush ends, even if the callback discards it (see forget).
        const NodeBase* source = l->source;
        try {
            l->deliver();
        } catch (...) {
            reportCallbackError(source ? source->name() : "(discarded)", std::current_exception());
        }
    }
    _delivering.clear();
}

void Graph::scheduleDisposeCheck(NodeBase& node) {
    if (_tearingDown || node.keepAlive() || node.disposed() || node.listenerCount() > 0 || node.disposeCheckPending)
        return;
    node.disposeCheckPending = true;
    // Discard at the end of this turn, not now: a page replaced by one that watches the same
    // unit keeps it.
    _scheduler.post([alive = std::weak_ptr<bool>(_alive), weak = node.weak_from_this()] {
        if (alive.expired()) return;
        auto n = weak.lock();
        if (!n) return;
        n->disposeCheckPending = false;
        if (n->listenerCount() == 0 && !n->disposed()) n->dispose();
    });
}

void Graph::forget(NodeBase& node) {
    if (node.queued) {
        node.queued = false;
        --_dirtyCount;
        // Leave no stale pointer to the node in the dirty buckets.
        for (auto& bucket : _dirtyByDepth) std::erase(bucket, &node);
    }
    auto it = _nodes.find(node.id());
    if (it == _nodes.end()) return;
    // During a flush, pointers to this node may still sit in a pass being walked.
    if (_flushing) _graveyard.push_back(std::move(it->second));
    _nodes.erase(it);
}

}  // namespace detail

Container::Container(Scheduler& scheduler) : _graph(*this, scheduler) {}

Container::~Container() = default;

}  // namespace kinlo
