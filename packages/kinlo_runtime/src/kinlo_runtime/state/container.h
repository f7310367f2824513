#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kinlo_runtime/scheduler.h"
#include "kinlo_runtime/state/async_value.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

class Container;
class Ref;

// Misuse of the container (a cycle, a read of a disposed unit, a stale build handle, a watch
// after a build's first suspension).
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

enum class Lifetime { keepAlive, autoDispose };

namespace detail {

// ---- unit identity -------------------------------------------------------------------------

struct FamilyKeyBase {
    virtual ~FamilyKeyBase() = default;
    virtual std::size_t hash() const = 0;
    virtual bool equals(const FamilyKeyBase& other) const = 0;
};

template <class K>
struct FamilyKey final : FamilyKeyBase {
    explicit FamilyKey(K k) : value(std::move(k)) {}
    std::size_t hash() const override { return std::hash<K>{}(value); }
    bool equals(const FamilyKeyBase& other) const override {
        auto* o = dynamic_cast<const FamilyKey<K>*>(&other);
        return o && o->value == value;
    }
    K value;
};

class UnitDef;
class NodeBase;

struct UnitId {
    const UnitDef* def = nullptr;
    std::shared_ptr<const FamilyKeyBase> key;

    std::size_t hash() const {
        const std::size_t h = std::hash<const void*>{}(def);
        return key ? h ^ (key->hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)) : h;
    }
    friend bool operator==(const UnitId& a, const UnitId& b) {
        if (a.def != b.def) return false;
        if (a.key == b.key) return true;
        return a.key && b.key && a.key->equals(*b.key);
    }
};

struct UnitIdHash {
    std::size_t operator()(const UnitId& id) const { return id.hash(); }
};

// The static descriptor every unit kind derives from.
class UnitDef {
public:
    UnitDef(const char* name, Lifetime lifetime) : _name(name), _lifetime(lifetime) {}
    virtual ~UnitDef() = default;
    UnitDef(const UnitDef&) = delete;
    UnitDef& operator=(const UnitDef&) = delete;

    const char* name() const { return _name; }
    Lifetime lifetime() const { return _lifetime; }
    virtual std::shared_ptr<NodeBase> createNode(Container& container, UnitId id) const = 0;

private:
    const char* _name;
    Lifetime _lifetime;
};

template <class K>
UnitId keyedId(const UnitDef* def, K key) {
    return UnitId{def, std::make_shared<FamilyKey<K>>(std::move(key))};
}

}  // namespace detail

// What a build or a view names when it watches: one unit, whose value has type V.
template <class V>
struct UnitHandle {
    detail::UnitId id;
};

// Names the holder object of a notifier unit.
template <class N>
struct NotifierHandle {
    detail::UnitId id;
};

// A unit descriptor without a key: it can be named directly where a handle is expected.
template <class D>
concept SingleUnit = requires(const D& d) { d.handle(); };

// ---- graph nodes -----------------------------------------------------------------------------

namespace detail {

// Someone who watches or listens to a node.
class Listener {
public:
    enum class Kind { watch, selectedWatch, callback };
    explicit Listener(Kind kind) : kind(kind) {}
    virtual ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Called once the source has a new value; must not throw (dependents queue themselves).
    virtual void sourceChanged() noexcept = 0;

    Kind kind;
    NodeBase* source = nullptr;
    std::size_t indexInSource = 0;
};

// Deletes a listener, or, when its callback is running right now (it dropped its own
// subscription, or its callback rebuilt the unit that owns it), detaches it and lets the
// delivery delete it once the callback returns.
struct ListenerDeleter {
    void operator()(Listener* listener) const noexcept;
};
using ListenerPtr = std::unique_ptr<Listener, ListenerDeleter>;

// A single-threaded liveness token shared by a node and the Refs of its builds: a coroutine that
// outlives its unit finds `node` null and drops its result.
struct NodeLife {
    NodeBase* node;
    std::uint32_t refs = 1;
    void retain() { ++refs; }
    // Out of line: inlined, GCC 12 reports a false use-after-free at some callers.
    void release();
};

class NodeBase : public std::enable_shared_from_this<NodeBase> {
public:
    NodeBase(Container& container, UnitId id);
    virtual ~NodeBase();

    const char* name() const { return _id.def->name(); }
    const UnitId& id() const { return _id; }
    bool keepAlive() const { return _id.def->lifetime() == Lifetime::keepAlive; }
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
    // A node ranks below every source it watches; a new deeper source pushes it, and everything
    // below it, down, so a pass never rebuilds a node before all of its sources.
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

    Container& container() { return _container; }
    NodeLife* life() const { return _life; }

    // Propagation bookkeeping of the container.
    bool queued = false;
    bool disposeCheckPending = false;
    int queuedDepth = 0;

protected:
    virtual void build(bool isRefresh, bool first) = 0;
    // Tells watchers that the value changed.
    void changed();

    Container& _container;

private:
    friend class kinlo::Container;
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

class CallbackListener;
class WatchEdge;
Ref refFor(NodeBase& node);

}  // namespace detail

// ---- the container -----------------------------------------------------------------------------

// Handle of an outside subscription (a view, a page model); dropping it stops watching. It may be
// dropped inside its own callback.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(detail::ListenerPtr listener) : _listener(std::move(listener)) {}
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            _listener = std::move(other._listener);
        }
        return *this;
    }
    ~Subscription() { reset(); }
    void reset() { _listener.reset(); }
    bool active() const { return _listener != nullptr; }

private:
    detail::ListenerPtr _listener;
};

class Container {
public:
    explicit Container(Scheduler& scheduler);
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    Scheduler& scheduler() { return _scheduler; }

    template <class V>
    V read(const UnitHandle<V>& unit) {
        auto& node = nodeFor<V>(unit.id);
        V value = node.value();
        scheduleDisposeCheck(node);
        return value;
    }

    template <class N>
    N& read(const NotifierHandle<N>& unit);

    template <SingleUnit D>
    auto read(const D& def) {
        return read(def.handle());
    }
    template <SingleUnit D, class F>
    [[nodiscard]] Subscription listen(const D& def, F&& onChange, bool fireImmediately = false) {
        return listen(def.handle(), std::forward<F>(onChange), fireImmediately);
    }
    template <SingleUnit D>
    void invalidate(const D& def) {
        invalidate(def.handle());
    }
    template <SingleUnit D>
    bool exists(const D& def) const {
        return exists(def.handle());
    }

    // Calls `onChange(next)` after every change of the unit; keeps the unit alive meanwhile.
    template <class V>
    [[nodiscard]] Subscription listen(const UnitHandle<V>& unit,
                                      std::type_identity_t<std::function<void(const V&)>> onChange,
                                      bool fireImmediately = false);

    // Like listen, on a selected part: calls back only when the selection changes.
    template <class V, class Select>
    [[nodiscard]] Subscription listenSelected(const UnitHandle<V>& unit, Select select,
                                              std::function<void(const decltype(select(std::declval<V>()))&)> onChange);

    template <class V>
    void invalidate(const UnitHandle<V>& unit) {
        if (auto* node = find(unit.id)) node->rebuild(true);
    }

    template <class V>
    bool exists(const UnitHandle<V>& unit) const {
        return _nodes.find(unit.id) != _nodes.end();
    }

    std::size_t unitCount() const { return _nodes.size(); }

    // Told when an outside callback fails (a listener, an onDispose callback): the writer of the
    // change never gets that failure, and the other listeners still hear of it. By default debug
    // builds print it to stderr; an empty reporter ignores it.
    using CallbackErrorReporter = std::function<void(const char* unitName, std::exception_ptr error)>;
    void setCallbackErrorReporter(CallbackErrorReporter reporter) { _reportCallbackError = std::move(reporter); }

    // Gives a unit a fixed value in this container (platform services, test doubles). Must come
    // before the unit's first use.
    template <class T, class Def>
    void overrideWithValue(const Def& def, T value);

private:
    friend class Ref;
    friend class detail::NodeBase;
    friend class detail::WatchEdge;
    friend class detail::CallbackListener;
    friend struct detail::ListenerDeleter;

    detail::NodeBase* find(const detail::UnitId& id) {
        auto it = _nodes.find(id);
        return it == _nodes.end() ? nullptr : it->second.get();
    }
    template <class V>
    detail::ValueNode<V>& nodeFor(const detail::UnitId& id) {
        return static_cast<detail::ValueNode<V>&>(obtain(id));
    }
    detail::NodeBase& obtain(const detail::UnitId& id);
    void markChanged(detail::NodeBase& node);
    void enqueueRebuild(detail::NodeBase& node);
    void requeue(detail::NodeBase& node);
    void enqueueCallback(detail::CallbackListener& listener);
    void dropCallback(detail::CallbackListener& listener);
    void scheduleDisposeCheck(detail::NodeBase& node);
    void forget(detail::NodeBase& node);
    void flush();
    void rebuildDirty();
    void deliverCallbacks();
    void reportCallbackError(const char* unitName, std::exception_ptr error) noexcept;
    void buildStarted() { ++_activeBuilds; }
    void buildEnded() {
        if (--_activeBuilds == 0 && !_flushing && (_dirtyCount > 0 || !_callbacks.empty())) flush();
    }

    Scheduler& _scheduler;
    std::unordered_map<detail::UnitId, std::shared_ptr<detail::NodeBase>, detail::UnitIdHash> _nodes;
    // Dirty nodes by rank. A node whose rank rose while queued is queued again at its new rank;
    // the entry it leaves behind is skipped (its queuedDepth no longer matches).
    std::vector<std::vector<detail::NodeBase*>> _dirtyByDepth;
    std::size_t _dirtyCount = 0;
    // The bucket being rebuilt.
    std::vector<detail::NodeBase*> _pass;
    std::vector<detail::CallbackListener*> _callbacks;
    std::vector<detail::CallbackListener*> _delivering;
    std::vector<std::shared_ptr<detail::NodeBase>> _graveyard;
    CallbackErrorReporter _reportCallbackError;
    bool _flushing = false;
    bool _tearingDown = false;
    int _activeBuilds = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// ---- the handle a build receives ---------------------------------------------------------------

// Given to every build. It stays valid for the build it was made for: after the unit rebuilt or
// was disposed, `alive()` is false and every other call throws. Watches and listens are taken
// before the build's first co_await; later ones are refused.
class Ref {
public:
    Ref(const Ref& other) : _container(other._container), _life(other._life), _generation(other._generation) {
        _life->retain();
    }
    Ref& operator=(const Ref& other) {
        other._life->retain();
        _life->release();
        _container = other._container;
        _life = other._life;
        _generation = other._generation;
        return *this;
    }
    ~Ref() { _life->release(); }

    bool alive() const {
        return _life->node && !_life->node->disposed() && _life->node->generation() == _generation;
    }
    Container& container() const { return *_container; }
    Scheduler& scheduler() const { return _container->scheduler(); }

    template <class V>
    V watch(const UnitHandle<V>& unit) const;
    template <SingleUnit D>
    auto watch(const D& def) const {
        return watch(def.handle());
    }
    template <SingleUnit D, class Select>
    auto watch(const D& def, Select select) const {
        return watch(def.handle(), std::move(select));
    }
    template <SingleUnit D>
    auto read(const D& def) const {
        return read(def.handle());
    }
    template <SingleUnit D>
    void invalidate(const D& def) const {
        invalidate(def.handle());
    }
    template <SingleUnit D>
    bool exists(const D& def) const {
        return exists(def.handle());
    }

    // Watches a part of a unit: this build reruns only when `select(value)` changes.
    template <class V, class Select>
    auto watch(const UnitHandle<V>& unit, Select select) const -> decltype(select(std::declval<const V&>()));

    template <class V>
    V read(const UnitHandle<V>& unit) const {
        self();
        return _container->read(unit);
    }
    template <class N>
    N& read(const NotifierHandle<N>& unit) const {
        self();
        return _container->read(unit);
    }

    // Runs `onChange(next)` after each change of `unit` until this build ends.
    template <class V>
    void listen(const UnitHandle<V>& unit, std::type_identity_t<std::function<void(const V&)>> onChange) const;

    template <class V>
    void invalidate(const UnitHandle<V>& unit) const {
        self();
        _container->invalidate(unit);
    }
    // Rebuilds this unit in a later turn, as a refresh.
    void invalidateSelf() const {
        self();
        _container->scheduler().post([copy = *this] {
            if (copy.alive()) copy._life->node->rebuild(true);
        });
    }
    template <class V>
    bool exists(const UnitHandle<V>& unit) const {
        return _container->exists(unit);
    }
    void onDispose(std::function<void()> fn) const { self().addDisposeCallback(std::move(fn)); }

private:
    friend Ref detail::refFor(detail::NodeBase& node);
    Ref(Container& container, detail::NodeBase& node)
        : _container(&container), _life(node.life()), _generation(node.generation()) {
        _life->retain();
    }

    // A watch this build has not taken at this position before.
    template <class V>
    [[gnu::noinline]] V watchFirstTime(const UnitHandle<V>& unit) const;

    detail::NodeBase& self() const {
        if (!alive()) [[unlikely]]
            detail::NodeBase::refuseStaleRef();
        return *_life->node;
    }
    // The node that is about to take a new edge on `source`.
    template <class V>
    std::pair<detail::NodeBase&, detail::ValueNode<V>&> edgeEnds(const UnitHandle<V>& unit) const {
        detail::NodeBase& me = self();
        auto& source = _container->nodeFor<V>(unit.id);
        if (!me.building()) me.refuseLateWatch(source);
        return {me, source};
    }

    Container* _container;
    detail::NodeLife* _life;
    std::uint64_t _generation;
};

// ---- listeners ---------------------------------------------------------------------------------

namespace detail {

inline Ref refFor(NodeBase& node) { return Ref(node.container(), node); }

// A dependent unit's watch of a source: queues the dependent when the (selected) value changes.
class WatchEdge final : public Listener {
public:
    WatchEdge(NodeBase& dependent, std::function<bool()> selectionChanged)
        : Listener(selectionChanged ? Kind::selectedWatch : Kind::watch),
          dependent(&dependent),
          selectionChanged(std::move(selectionChanged)) {}
    void sourceChanged() noexcept override {
        if (!selectionChanged || selectionChangedOrFailed()) dependent->container().enqueueRebuild(*dependent);
    }
    NodeBase* dependent;
    std::function<bool()> selectionChanged;

private:
    // A source whose build failed (or a selector that throws) rebuilds the dependent, whose
    // build then meets the same failure as its own error.
    bool selectionChangedOrFailed() noexcept {
        try {
            return selectionChanged();
        } catch (...) {
            return true;
        }
    }
};

// A callback run after propagation settles.
class CallbackListener : public Listener {
public:
    explicit CallbackListener(Container& container) : Listener(Kind::callback), container(&container) {}
    ~CallbackListener() override;
    void sourceChanged() noexcept override {
        if (!pending) container->enqueueCallback(*this);
    }
    // Runs the callback; afterwards deletes this listener if it was dropped meanwhile.
    void deliver() {
        struct Finish {
            CallbackListener* self;
            ~Finish() {
                self->running = false;
                if (self->dropped) delete self;
            }
        } finish{this};
        running = true;
        call();
    }
    Container* container;
    bool pending = false;
    bool running = false;
    bool dropped = false;

protected:
    virtual void call() = 0;
};

template <class F>
class CallbackListenerOf final : public CallbackListener {
public:
    CallbackListenerOf(Container& container, F fn) : CallbackListener(container), _fn(std::move(fn)) {}

protected:
    void call() override { _fn(); }

private:
    F _fn;
};

template <class F>
std::unique_ptr<CallbackListener, ListenerDeleter> makeCallbackListener(Container& container, F fn) {
    return std::unique_ptr<CallbackListener, ListenerDeleter>(new CallbackListenerOf<F>(container, std::move(fn)));
}

}  // namespace detail

// The hot path of a propagation, inline.
inline void Container::enqueueRebuild(detail::NodeBase& node) {
    if (node.queued || node.disposed()) return;
    node.queued = true;
    ++_dirtyCount;
    requeue(node);
}

inline void Container::requeue(detail::NodeBase& node) {
    const auto depth = static_cast<std::size_t>(node.depth());
    node.queuedDepth = node.depth();
    if (_dirtyByDepth.size() <= depth) _dirtyByDepth.resize(depth + 1);
    _dirtyByDepth[depth].push_back(&node);
}

inline void Container::enqueueCallback(detail::CallbackListener& listener) {
    listener.pending = true;
    _callbacks.push_back(&listener);
}

template <class V>
V Ref::watch(const UnitHandle<V>& unit) const {
    detail::NodeBase& me = self();
    // Fast path, inline: a rebuild usually watches what the last build watched, in order.
    if (detail::Listener* edge = me.takeNextPreviousEdge(unit.id, detail::Listener::Kind::watch)) [[likely]] {
        auto& source = static_cast<detail::ValueNode<V>&>(*edge->source);
        me.rankBelow(source);
        return source.value();
    }
    return watchFirstTime(unit);
}

template <class V>
V Ref::watchFirstTime(const UnitHandle<V>& unit) const {
    auto [node, source] = edgeEnds(unit);
    if (!node.reusableEdge(&source, false)) {
        auto edge = detail::ListenerPtr(new detail::WatchEdge(node, nullptr));
        source.addListener(edge.get());
        node.addEdge(std::move(edge));
    }
    node.rankBelow(source);
    return source.value();
}

template <class V, class Select>
auto Ref::watch(const UnitHandle<V>& unit, Select select) const -> decltype(select(std::declval<const V&>())) {
    using S = std::decay_t<decltype(select(std::declval<const V&>()))>;
    auto [me, source] = edgeEnds(unit);
    // The edge is in place before the selector runs: when the source's build failed, this build
    // fails too, and the source's next good value rebuilds it.
    auto selected = std::make_shared<std::optional<S>>();
    auto check = [src = &source, select, selected]() mutable {
        S next = select(src->value());
        if (*selected && **selected == next) return false;
        *selected = std::move(next);
        return true;
    };
    if (auto* edge = me.reusableEdge(&source, true)) {
        static_cast<detail::WatchEdge*>(edge)->selectionChanged = std::move(check);
    } else {
        auto e = detail::ListenerPtr(new detail::WatchEdge(me, std::move(check)));
        source.addListener(e.get());
        me.addEdge(std::move(e));
    }
    me.rankBelow(source);
    selected->emplace(select(source.value()));
    return **selected;
}

template <class V>
void Ref::listen(const UnitHandle<V>& unit, std::type_identity_t<std::function<void(const V&)>> onChange) const {
    auto [me, source] = edgeEnds(unit);
    auto listener = detail::makeCallbackListener(
        *_container, [src = &source, onChange = std::move(onChange)] {
            if (const V* value = src->current()) onChange(*value);
        });
    source.addListener(listener.get());
    me.addEdge(std::move(listener));
}

template <class V>
Subscription Container::listen(const UnitHandle<V>& unit, std::type_identity_t<std::function<void(const V&)>> onChange,
                               bool fireImmediately) {
    auto& source = nodeFor<V>(unit.id);
    // A failed build has no value to hand over: the listener hears of the next one.
    auto listener = detail::makeCallbackListener(*this, [src = &source, onChange = std::move(onChange)] {
        if (const V* value = src->current()) onChange(*value);
    });
    source.addListener(listener.get());
    if (fireImmediately) listener->deliver();
    return Subscription(std::move(listener));
}

template <class V, class Select>
Subscription Container::listenSelected(const UnitHandle<V>& unit, Select select,
                                       std::function<void(const decltype(select(std::declval<V>()))&)> onChange) {
    using S = std::decay_t<decltype(select(std::declval<V>()))>;
    auto& source = nodeFor<V>(unit.id);
    auto selected = std::make_shared<S>(select(source.value()));
    auto listener = detail::makeCallbackListener(
        *this, [src = &source, select, selected, onChange = std::move(onChange)]() mutable {
            const V* value = src->current();
            if (!value) return;
            S next = select(*value);
            if (next == *selected) return;
            *selected = std::move(next);
            onChange(*selected);
        });
    source.addListener(listener.get());
    return Subscription(std::move(listener));
}

// ---- unit kinds ----------------------------------------------------------------------------------

namespace detail {

// Stops a build's coroutine at its next await once the build is no longer current.
class BuildStop final : public StopCondition {
public:
    explicit BuildStop(Ref ref) : _ref(std::move(ref)) {}
    bool stopRequested() const override { return !_ref.alive(); }

private:
    Ref _ref;
};

// Puts an asynchronous unit into its loading state (keeping what it had) and starts `task`; its
// outcome becomes data or error unless the build that started it is no longer current, in which
// case the task ends at its next await.
template <class T>
void loadInto(ValueNode<AsyncValue<T>>& node, const Ref& ref, Task<T> task, bool isRefresh) {
    const auto* previous = node.peek();
    node.setValue(previous ? AsyncValue<T>::loadingFrom(*previous, isRefresh) : AsyncValue<T>::loading(), false);
    startDetached(
        std::move(task),
        [&node, ref](Outcome<T> outcome) {
            if (!ref.alive()) return;
            const auto* before = node.peek();
            if (outcome.ok()) {
                node.setValue(AsyncValue<T>::data(std::move(std::get<0>(outcome.value))), false);
            } else {
                node.setValue(before ? AsyncValue<T>::errorFrom(*before, outcome.error())
                                     : AsyncValue<T>::error(outcome.error()),
                              false);
            }
        },
        std::make_shared<BuildStop>(ref));
}

template <class T, class Build>
class PlainNode final : public ValueNode<T> {
public:
    PlainNode(Container& c, UnitId id, Build buildFn) : ValueNode<T>(c, std::move(id)), _buildFn(std::move(buildFn)) {}

protected:
    void build(bool, bool first) override {
        Ref ref = refFor(*this);
        this->runBuild(first, [&] { this->setValue(_buildFn(ref), true); });
    }

private:
    Build _buildFn;
};

template <class T, class Build>
class FutureNode final : public ValueNode<AsyncValue<T>> {
public:
    FutureNode(Container& c, UnitId id, Build buildFn)
        : ValueNode<AsyncValue<T>>(c, std::move(id)), _buildFn(std::move(buildFn)) {}

protected:
    void build(bool isRefresh, bool first) override {
        Ref ref = refFor(*this);
        this->runBuild(first, [&] { loadInto(*this, ref, _buildFn(ref), isRefresh); });
    }

private:
    Build _buildFn;
};

}  // namespace detail

// A unit whose value is computed by `build(Ref)`.
template <class T>
class Provider final : public detail::UnitDef {
public:
    using Build = std::function<T(const Ref&)>;
    Provider(const char* name, Lifetime lifetime, Build build) : UnitDef(name, lifetime), _build(std::move(build)) {}
    operator UnitHandle<T>() const { return handle(); }
    UnitHandle<T> handle() const { return {detail::UnitId{this, nullptr}}; }
    std::shared_ptr<detail::NodeBase> createNode(Container& c, detail::UnitId id) const override {
        return std::make_shared<detail::PlainNode<T, Build>>(c, std::move(id), _build);
    }

private:
    Build _build;
};

// A unit that loads its value asynchronously.
template <class T>
class FutureProvider final : public detail::UnitDef {
public:
    using Build = std::function<Task<T>(Ref)>;
    FutureProvider(const char* name, Lifetime lifetime, Build build)
        : UnitDef(name, lifetime), _build(std::move(build)) {}
    operator UnitHandle<AsyncValue<T>>() const { return handle(); }
    UnitHandle<AsyncValue<T>> handle() const { return {detail::UnitId{this, nullptr}}; }
    std::shared_ptr<detail::NodeBase> createNode(Container& c, detail::UnitId id) const override {
        return std::make_shared<detail::FutureNode<T, Build>>(c, std::move(id), _build);
    }

private:
    Build _build;
};

// A family of units, one per key; keys are compared by value.
template <class T, class K>
class ProviderFamily final : public detail::UnitDef {
public:
    using Build = std::function<T(const Ref&, const K&)>;
    ProviderFamily(const char* name, Lifetime lifetime, Build build)
        : UnitDef(name, lifetime), _build(std::move(build)) {}
    UnitHandle<T> operator()(K key) const { return {detail::keyedId(this, std::move(key))}; }
    std::shared_ptr<detail::NodeBase> createNode(Container& c, detail::UnitId id) const override {
        // The descriptor is static and outlives every node: the node calls its function in place.
        const K* key = &static_cast<const detail::FamilyKey<K>&>(*id.key).value;
        auto bound = [build = &_build, key](const Ref& ref) { return (*build)(ref, *key); };
        return std::make_shared<detail::PlainNode<T, decltype(bound)>>(c, std::move(id), std::move(bound));
    }

private:
    Build _build;
};

template <class T, class K>
class FutureProviderFamily final : public detail::UnitDef {
public:
    using Build = std::function<Task<T>(Ref, K)>;
    FutureProviderFamily(const char* name, Lifetime lifetime, Build build)
        : UnitDef(name, lifetime), _build(std::move(build)) {}
    UnitHandle<AsyncValue<T>> operator()(K key) const { return {detail::keyedId(this, std::move(key))}; }
    std::shared_ptr<detail::NodeBase> createNode(Container& c, detail::UnitId id) const override {
        const K& key = static_cast<const detail::FamilyKey<K>&>(*id.key).value;
        auto bound = [build = _build, key](Ref ref) { return build(std::move(ref), key); };
        return std::make_shared<detail::FutureNode<T, decltype(bound)>>(c, std::move(id), std::move(bound));
    }

private:
    Build _build;
};

// ---- notifiers -----------------------------------------------------------------------------------

namespace detail {
template <class N>
class NotifierNode;

// What every notifier holder shares: its node, the current build's Ref and its state.
template <class State>
class NotifierCore {
public:
    virtual ~NotifierCore() = default;

    const State& state() const { return _node->value(); }
    void setState(State next) { _node->setValue(std::move(next), false); }
    bool mounted() const { return _node && !_node->disposed(); }

protected:
    // The handle of the current build.
    const Ref& ref() const { return *_ref; }

private:
    template <class>
    friend class detail::NotifierNode;
    ValueNode<State>* _node = nullptr;
    std::optional<Ref> _ref;
};
}  // namespace detail

// A holder of mutable state: `build` gives the first state (and reruns when a watched unit
// changes; the holder object and its own fields survive), `setState` replaces it and always
// notifies.
template <class S>
class Notifier : public detail::NotifierCore<S> {
public:
    using State = S;
    virtual S build(Ref ref) = 0;
};

// A holder whose state loads asynchronously.
template <class S>
class AsyncNotifier : public detail::NotifierCore<AsyncValue<S>> {
public:
    using State = AsyncValue<S>;
    virtual Task<S> build(Ref ref) = 0;
};

namespace detail {

template <class N>
concept IsAsyncNotifier = requires { typename N::State::ValueType; } &&
                          std::is_base_of_v<AsyncNotifier<typename N::State::ValueType>, N>;

class HolderAccess {
public:
    virtual ~HolderAccess() = default;
    virtual void* holder() = 0;
};

template <class N>
class NotifierNode final : public ValueNode<typename N::State>, public HolderAccess {
public:
    using State = typename N::State;
    NotifierNode(Container& c, UnitId id, std::unique_ptr<N> notifier)
        : ValueNode<State>(c, std::move(id)), _notifier(std::move(notifier)) {
        _notifier->_node = this;
    }
    void* holder() override {
        this->ensureBuilt();
        return _notifier.get();
    }

protected:
    void build(bool isRefresh, bool first) override {
        Ref ref = refFor(*this);
        _notifier->_ref.emplace(ref);
        this->runBuild(first, [&] {
            if constexpr (IsAsyncNotifier<N>) {
                loadInto(*this, ref, _notifier->build(ref), isRefresh);
            } else {
                this->setValue(_notifier->build(ref), false);
            }
        });
    }

private:
    std::unique_ptr<N> _notifier;
};

}  // namespace detail

template <class N>
class NotifierProvider final : public detail::UnitDef {
public:
    using State = typename N::State;
    using Create = std::function<std::unique_ptr<N>()>;
    NotifierProvider(const char* name, Lifetime lifetime, Create create = [] { return std::make_unique<N>(); })
        : UnitDef(name, lifetime), _create(std::move(create)) {}
    operator UnitHandle<State>() const { return handle(); }
    UnitHandle<State> handle() const { return {detail::UnitId{this, nullptr}}; }
    NotifierHandle<N> notifier() const { return {detail::UnitId{this, nullptr}}; }
    std::shared_ptr<detail::NodeBase> createNode(Container& c, detail::UnitId id) const override {
        return std::make_shared<detail::NotifierNode<N>>(c, std::move(id), _create());
    }

private:
    Create _create;
};

template <class N, class K>
class NotifierProviderFamily final : public detail::UnitDef {
public:
    using State = typename N::State;
    using Create = std::function<std::unique_ptr<N>(const K&)>;
    NotifierProviderFamily(const char* name, Lifetime lifetime, Create create)
        : UnitDef(name, lifetime), _create(std::move(create)) {}
    UnitHandle<State> operator()(K key) const { return {detail::keyedId(this, std::move(key))}; }
    NotifierHandle<N> notifier(K key) const { return {detail::keyedId(this, std::move(key))}; }
    std::shared_ptr<detail::NodeBase> createNode(Container& c, detail::UnitId id) const override {
        const K& key = static_cast<const detail::FamilyKey<K>&>(*id.key).value;
        return std::make_shared<detail::NotifierNode<N>>(c, id, _create(key));
    }

private:
    Create _create;
};

namespace detail {
template <class T>
class FixedNode final : public ValueNode<T> {
public:
    FixedNode(Container& c, UnitId id, T value) : ValueNode<T>(c, std::move(id)), _fixed(std::move(value)) {}

protected:
    void build(bool, bool first) override {
        this->runBuild(first, [&] { this->setValue(_fixed, true); });
    }

private:
    T _fixed;
};
}  // namespace detail

template <class T, class Def>
void Container::overrideWithValue(const Def& def, T value) {
    detail::UnitId id{&def, nullptr};
    if (_nodes.count(id)) throw StateError(std::string("unit '") + def.name() + "' was overridden after its first use");
    _nodes.emplace(id, std::make_shared<detail::FixedNode<T>>(*this, id, std::move(value)));
}

template <class N>
N& Container::read(const NotifierHandle<N>& unit) {
    detail::NodeBase& node = obtain(unit.id);
    auto* access = dynamic_cast<detail::HolderAccess*>(&node);
    if (!access) throw StateError(std::string("unit '") + node.name() + "' is not a notifier");
    N& holder = *static_cast<N*>(access->holder());
    scheduleDisposeCheck(node);
    return holder;
}

}  // namespace kinlo
