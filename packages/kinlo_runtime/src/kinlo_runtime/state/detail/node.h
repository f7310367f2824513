#pragma once
// Part of the state container: include "kinlo_runtime/state/container.h".

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kinlo_runtime/state/detail/listener.h"
#include "kinlo_runtime/state/detail/unit_id.h"

namespace kinlo::detail {

// A single-threaded liveness token shared by a node and the Refs of its builds: a coroutine that
// outlives its unit finds `node` null and drops its result.
struct NodeLife {
    NodeBase* node;
    std::uint32_t refs = 1;
    void retain() { ++refs; }
    void release() {
        if (--refs == 0) destroy();
    }

private:
    // Out of line: with the delete inlined, GCC 12 reports a false use-after-free at some callers.
    [[gnu::noinline]] void destroy();
};

// One unit in a container: its value's bookkeeping, who it watches and who watches it.
class NodeBase : public std::enable_shared_from_this<NodeBase> {
public:
    NodeBase(Graph& graph, UnitId id);
    virtual ~NodeBase();

    const char* name() const { return _id.def->name(); }
    const UnitId& id() const { return _id; }
    bool keepAlive() const;
    bool disposed() const { return _disposed; }
    // True from the start of a build to its first suspension: the only time it may watch.
    bool building() const { return _building; }
    std::uint64_t generation() const { return _generation; }
    std::size_t listenerCount() const { return _liveListeners; }

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // Rebuild because a watched value changed (reload) or because of invalidate (refresh).
    void rebuild(bool isRefresh);
    void dispose();
    void ensureBuilt() {
        if (!_built) firstBuild();
    }

    // Called by the build's Ref.
    void addEdge(ListenerPtr edge);
    Listener* reusableEdge(NodeBase* source, bool selected);
    // The edge the last build took at this position, when it is the same watch again.
    Listener* takeNextPreviousEdge(const UnitId& id, Listener::Kind kind) {
        if (_edgeCursor >= _edges.size()) return nullptr;
        Listener* e = _edges[_edgeCursor].get();
        if (e->kind != kind || !e->source || !(e->source->id() == id)) return nullptr;
        ++_edgeCursor;
        return e;
    }
    void addDisposeCallback(std::function<void()> fn) { _disposeCallbacks.push_back(std::move(fn)); }

    // The rank rule, in full. A node ranks below every source it watches (a higher number), so
    // that a propagation pass, which rebuilds lowest rank first, never rebuilds a node before
    // all of its sources. Ranks only rise: a watch of a source at or below this node's rank
    // pushes this node, and what watches it, further down (a node already queued is queued
    // again at its new rank; the entry it leaves is skipped). So a rank says nothing about how
    // many units are alive now. A cycle is found by its path: a push that comes back round to a
    // node still being pushed. The watch that closed it is dropped again, so propagation never
    // goes round it, and the build fails with "depends on itself"; a unit that reads itself
    // while its first build is still running (there is no value yet) fails the same way.
    void rankBelow(const NodeBase& source) {
        if (source._depth >= _depth) [[unlikely]]
            rankBelowSlow(source);
    }
    int depth() const { return _depth; }
    // Out of line, off the hot path: a watch after the build's first suspension, a unit that
    // reads itself while it builds, a Ref used after its build.
    [[noreturn]] void refuseLateWatch(const NodeBase& source) const;
    [[noreturn]] void refuseSelfDependency() const;
    [[noreturn]] static void refuseStaleRef();

    Graph& graph() { return _graph; }
    NodeLife* life() const { return _life; }

    // Propagation bookkeeping of the graph.
    bool queued = false;
    bool disposeCheckPending = false;
    int queuedDepth = 0;

protected:
    virtual void build(bool isRefresh, bool first) = 0;
    // Tells watchers that the value changed.
    void changed();

    Graph& _graph;

private:
    friend class Graph;
    void firstBuild();
    void rankBelowSlow(const NodeBase& source);
    bool pushDepth(int depth);
    void runDisposeCallbacks() {
        if (!_disposeCallbacks.empty()) runDisposeCallbacksSlow();
    }
    void runDisposeCallbacksSlow();
    void beginBuild();
    void endBuild();
    void dropUntakenEdges();

    UnitId _id;
    NodeLife* _life;
    int _depth = 0;
    std::uint64_t _generation = 0;
    bool _built = false;
    bool _building = false;
    bool _disposed = false;
    // On the path of the rank push under way.
    bool _ranking = false;
    std::vector<Listener*> _listeners;
    std::size_t _liveListeners = 0;
    // What this unit watches: the current build's edges are [0, _edgeCursor); the rest are the last
    // build's, dropped when this build ends unless it takes them again.
    std::vector<ListenerPtr> _edges;
    std::size_t _edgeCursor = 0;
    std::vector<std::function<void()>> _disposeCallbacks;
};

// A node that holds a value of type V, or the failure of its last build.
template <class V>
class ValueNode : public NodeBase {
public:
    using NodeBase::NodeBase;
    const V& value() {
        ensureBuilt();
        if (_buildError) [[unlikely]]
            std::rethrow_exception(_buildError);
        if (!_value) [[unlikely]]
            refuseSelfDependency();
        return *_value;
    }
    const V* peek() const { return _value ? &*_value : nullptr; }
    // The current value, or null while the last build failed (readers get that failure).
    const V* current() const { return _buildError || !_value ? nullptr : &*_value; }

    // Replaces the value; `compare` stops propagation when the new value equals the old one.
    void setValue(V value, bool compare) {
        if constexpr (std::equality_comparable<V>) {
            if (compare && _value && *_value == value) return;
        }
        _value.emplace(std::move(value));
        if (!_inBuild) changed();
        else _changedDuringBuild = true;
    }

protected:
    // Builds run with notifications held back; the node reports one change at the end.
    template <class F>
    void runBuild(bool first, F&& body) {
        _inBuild = true;
        _changedDuringBuild = false;
        try {
            body();
            // Readers who met the failure hear of the recovery, even to the value held before it.
            if (_buildError) {
                _buildError = nullptr;
                _changedDuringBuild = true;
            }
        } catch (...) {
            // A failed build keeps the previous value for nobody: readers get the failure.
            _buildError = std::current_exception();
            _changedDuringBuild = true;
        }
        _inBuild = false;
        if (_changedDuringBuild && !first) changed();
    }

    std::optional<V> _value;
    std::exception_ptr _buildError;
    bool _inBuild = false;
    bool _changedDuringBuild = false;
};

}  // namespace kinlo::detail
