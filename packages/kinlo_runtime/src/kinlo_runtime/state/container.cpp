#include "kinlo_runtime/state/container.h"

#include <algorithm>

namespace kinlo {

void NodeLife::release() {
    if (--refs == 0) delete this;
}

Listener::~Listener() {
    if (source) source->removeListener(this);
}

NodeBase::NodeBase(Container& container, UnitId id)
    : _container(container), _id(std::move(id)), _life(new NodeLife{this}) {}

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
    if (_liveListeners == 0) _container.scheduleDisposeCheck(*this);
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
    _container.buildStarted();
}

void NodeBase::endBuild() {
    _building = false;
    // Edges the new build did not take again are dropped now; their sources may be discarded
    // at the end of the turn if nothing else watches them.
    if (_edgeCursor < _edges.size()) _edges.erase(_edges.begin() + std::ptrdiff_t(_edgeCursor), _edges.end());
    _container.buildEnded();
}

void NodeBase::addEdge(std::unique_ptr<Listener> edge) {
    _edges.push_back(std::move(edge));
    std::swap(_edges[_edgeCursor], _edges.back());
    ++_edgeCursor;
}

Listener* NodeBase::reusableEdge(NodeBase* source, bool selected) {
    const auto kind = selected ? Listener::Kind::selectedWatch : Listener::Kind::watch;
    auto matches = [&](const std::unique_ptr<Listener>& e) { return e->kind == kind && e->source == source; };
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

void NodeBase::changed() { _container.markChanged(*this); }

void NodeBase::runDisposeCallbacksSlow() {
    auto callbacks = std::move(_disposeCallbacks);
    _disposeCallbacks.clear();
    for (auto& fn : callbacks) fn();
}

void NodeBase::dispose() {
    if (_disposed) return;
    auto keep = shared_from_this();
    _disposed = true;
    ++_generation;
    runDisposeCallbacks();
    _edges.clear();
    _container.forget(*this);
}

Container::Container(Scheduler& scheduler) : _scheduler(scheduler) {}

Container::~Container() {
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

NodeBase& Container::obtain(const UnitId& id) {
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

void Container::markChanged(NodeBase& node) {
    // Listeners added while we walk (none should be) are not told about this change.
    const std::size_t count = node._listeners.size();
    for (std::size_t i = 0; i < count && i < node._listeners.size(); ++i) {
        if (Listener* l = node._listeners[i]) l->sourceChanged();
    }
    if (_activeBuilds == 0) flush();
}

void Container::enqueueRebuild(NodeBase& node) {
    if (node.queued || node.disposed()) return;
    node.queued = true;
    const auto depth = static_cast<std::size_t>(node.depth());
    if (_dirtyByDepth.size() <= depth) _dirtyByDepth.resize(depth + 1);
    _dirtyByDepth[depth].push_back(&node);
    ++_dirtyCount;
}

namespace detail {
CallbackListener::~CallbackListener() {
    if (pending) container->dropCallback(*this);
}
void CallbackListener::sourceChanged() {
    if (!pending) container->enqueueCallback(*this);
}
}  // namespace detail

void Container::enqueueCallback(detail::CallbackListener& listener) {
    listener.pending = true;
    _callbacks.push_back(&listener);
}

void Container::dropCallback(detail::CallbackListener& listener) {
    for (auto* list : {&_callbacks, &_delivering})
        std::replace(list->begin(), list->end(), &listener, static_cast<detail::CallbackListener*>(nullptr));
}

void Container::buildEnded() {
    if (--_activeBuilds == 0 && !_flushing && (_dirtyCount > 0 || !_callbacks.empty())) flush();
}

void Container::flush() {
    if (_flushing || _activeBuilds > 0) return;
    _flushing = true;
    try {
        for (;;) {
            // Recompute every dirty unit, lowest first, before any outside callback runs, so
            // that watchers never see a half-updated graph.
            while (_dirtyCount > 0) {
                auto bucket = std::find_if(_dirtyByDepth.begin(), _dirtyByDepth.end(),
                                           [](const auto& b) { return !b.empty(); });
                auto nodes = std::move(*bucket);
                bucket->clear();
                _dirtyCount -= nodes.size();
                for (NodeBase* n : nodes) {
                    // A node rebuilt earlier in this pass may have disposed `n`: check by identity.
                    if (!n->queued) continue;
                    n->queued = false;
                    if (!n->disposed()) n->rebuild(false);
                }
            }
            if (_callbacks.empty()) break;
            // A callback may drop a later one (a view closing another): dropped ones are nulled.
            _delivering.clear();
            _delivering.swap(_callbacks);
            for (std::size_t i = 0; i < _delivering.size(); ++i) {
                detail::CallbackListener* l = _delivering[i];
                if (!l) continue;
                l->pending = false;
                l->deliver();
            }
            _delivering.clear();
        }
    } catch (...) {
        _flushing = false;
        for (auto* l : _delivering)
            if (l) l->pending = false;
        _delivering.clear();
        throw;
    }
    _flushing = false;
    _graveyard.clear();
}

void Container::scheduleDisposeCheck(NodeBase& node) {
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

void Container::forget(NodeBase& node) {
    if (node.queued) {
        node.queued = false;
        // Leave the stale pointer out of the dirty buckets.
        for (auto& bucket : _dirtyByDepth) {
            auto it = std::find(bucket.begin(), bucket.end(), &node);
            if (it != bucket.end()) {
                bucket.erase(it);
                --_dirtyCount;
            }
        }
    }
    auto it = _nodes.find(node.id());
    if (it == _nodes.end()) return;
    // During a flush, pointers to this node may still sit in a pass being walked.
    if (_flushing) _graveyard.push_back(std::move(it->second));
    _nodes.erase(it);
}

}  // namespace kinlo
