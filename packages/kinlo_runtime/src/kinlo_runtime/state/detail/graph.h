#pragma once
// Part of the state container: include "kinlo_runtime/state/container.h".

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kinlo_runtime/scheduler.h"
#include "kinlo_runtime/state/detail/listener.h"
#include "kinlo_runtime/state/detail/node.h"
#include "kinlo_runtime/state/detail/unit_id.h"

namespace kinlo {
class Container;
}

namespace kinlo::detail {

// The machinery behind a Container: its units, the propagation of a change (rebuild every dirty
// unit lowest rank first, then deliver the outside callbacks), and discards at the end of a turn.
class Graph {
public:
    using CallbackErrorReporter = std::function<void(const char* unitName, std::exception_ptr error)>;

    Graph(Container& owner, Scheduler& scheduler);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    Container& owner() { return _owner; }
    Scheduler& scheduler() { return _scheduler; }

    NodeBase* find(const UnitId& id) {
        auto it = _nodes.find(id);
        return it == _nodes.end() ? nullptr : it->second.get();
    }
    bool contains(const UnitId& id) const { return _nodes.find(id) != _nodes.end(); }
    std::size_t nodeCount() const { return _nodes.size(); }
    // The unit's node, created and built on first use.
    NodeBase& obtain(const UnitId& id);
    template <class V>
    ValueNode<V>& nodeFor(const UnitId& id) {
        return static_cast<ValueNode<V>&>(obtain(id));
    }
    // Puts a node in place of a unit that was not used yet.
    void install(const UnitId& id, std::shared_ptr<NodeBase> node);

    // Propagation.
    void markChanged(NodeBase& node);
    void enqueueRebuild(NodeBase& node);
    void requeue(NodeBase& node);
    void enqueueCallback(CallbackListener& listener);
    void dropCallback(CallbackListener& listener);
    void buildStarted() { ++_activeBuilds; }
    void buildEnded() {
        if (--_activeBuilds == 0 && !_flushing && (_dirtyCount > 0 || !_callbacks.empty())) flush();
    }

    // Discards an unwatched autoDispose unit at the end of this turn, unless it is watched again.
    void scheduleDisposeCheck(NodeBase& node);
    void forget(NodeBase& node);

    std::weak_ptr<const bool> liveness() const { return _alive; }

    void setCallbackErrorReporter(CallbackErrorReporter reporter) { _reportCallbackError = std::move(reporter); }
    void reportCallbackError(const char* unitName, std::exception_ptr error) noexcept;

private:
    void flush();
    void rebuildDirty();
    void deliverCallbacks();

    Container& _owner;
    Scheduler& _scheduler;
    std::unordered_map<UnitId, std::shared_ptr<NodeBase>, UnitIdHash> _nodes;
    // Dirty nodes by rank (see NodeBase::rankBelow); a stale entry's queuedDepth no longer matches.
    std::vector<std::vector<NodeBase*>> _dirtyByDepth;
    std::size_t _dirtyCount = 0;
    // The bucket being rebuilt.
    std::vector<NodeBase*> _pass;
    std::vector<CallbackListener*> _callbacks;
    std::vector<CallbackListener*> _delivering;
    std::vector<std::shared_ptr<NodeBase>> _graveyard;
    CallbackErrorReporter _reportCallbackError;
    bool _flushing = false;
    bool _tearingDown = false;
    int _activeBuilds = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// A dependent unit's watch of a source: queues the dependent when the (selected) value changes.
class WatchEdge final : public Listener {
public:
    WatchEdge(NodeBase& dependent, std::function<bool()> selectionChanged)
        : Listener(selectionChanged ? Kind::selectedWatch : Kind::watch),
          dependent(&dependent),
          selectionChanged(std::move(selectionChanged)) {}
    void sourceChanged() noexcept override {
        if (!selectionChanged || selectionChangedOrFailed()) dependent->graph().enqueueRebuild(*dependent);
    }
    NodeBase* dependent;
    std::function<bool()> selectionChanged;

private:
    // A source whose build failed (or a selector that throws) rebuilds the dependent, whose
    // build then meets the same failure as its own error.
    bool selectionChangedOrFailed() const noexcept {
        try {
            return selectionChanged();
        } catch (...) {
            return true;
        }
    }
};

// The hot path of a propagation, inline.
inline void Graph::enqueueRebuild(NodeBase& node) {
    if (node.queued || node.disposed()) return;
    node.queued = true;
    ++_dirtyCount;
    requeue(node);
}

inline void Graph::requeue(NodeBase& node) {
    const auto depth = static_cast<std::size_t>(node.depth());
    node.queuedDepth = node.depth();
    if (_dirtyByDepth.size() <= depth) _dirtyByDepth.resize(depth + 1);
    _dirtyByDepth[depth].push_back(&node);
}

inline void Graph::enqueueCallback(CallbackListener& listener) {
    listener.pending = true;
    _callbacks.push_back(&listener);
}

inline void CallbackListener::sourceChanged() noexcept {
    if (!pending) graph->enqueueCallback(*this);
}

}  // namespace kinlo::detail
