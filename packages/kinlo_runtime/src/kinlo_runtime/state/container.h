#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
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
class NodeBase;
class Ref;
namespace detail {
class CallbackListener;
}

// Misuse of the container (a cycle, a read of a disposed unit, a stale build handle).
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

enum class Lifetime { keepAlive, autoDispose };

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

// A static descriptor of a unit (or of a family of units).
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

// What a build or a view names when it watches: one unit, whose value has type V.
template <class V>
struct UnitHandle {
    UnitId id;
};

// Names the holder object of a notifier unit.
template <class N>
struct NotifierHandle {
    UnitId id;
};

// A unit descriptor without a key: it can be named directly where a handle is expected.
template <class D>
concept SingleUnit = requires(const D& d) { d.handle(); };

// ---- graph nodes -----------------------------------------------------------------------------

// Someone who watches or listens to a node.
class Listener {
public:
    virtual ~Listener();
    // Called once the source has a new value. Returns nothing; dependents queue themselves.
    virtual void sourceChanged() = 0;

    enum class Kind { watch, selectedWatch, callback };
    explicit Listener(Kind kind) : kind(kind) {}

    Kind kind;
    NodeBase* source = nullptr;
    std::size_t indexInSource = 0;
};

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
    void addEdge(std::unique_ptr<Listener> edge);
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
    void raiseDepth(int sourceDepth) {
        if (sourceDepth + 1 > _depth) _depth = sourceDepth + 1;
    }
    int depth() const { return _depth; }

    Container& container() { return _container; }
    NodeLife* life() const { return _life; }

    // Propagation bookkeeping of the container.
    bool queued = false;
    bool disposeCheckPending = false;

protected:
    virtual void build(bool isRefresh, bool first) = 0;
    // Tells watchers that the value changed.
    void changed();

    Container& _container;

private:
    friend class Container;
    void firstBuild();
    void runDisposeCallbacks() {
        if (!_disposeCallbacks.empty()) runDisposeCallbacksSlow();
    }
    void runDisposeCallbacksSlow();
    void beginBuild();
    void endBuild();

    UnitId _id;
    NodeLife* _life;
    int _depth = 0;
    std::uint64_t _generation = 0;
    bool _built = false;
    bool _building = false;
    bool _disposed = false;
    std::vector<Listener*> _listeners;
    std::size_t _liveListeners = 0;
    // What this unit watches: the current build's edges are [0, _edgeCursor); the rest are the last
    // build's, dropped when this build ends unless it takes them again.
    std::vector<std::unique_ptr<Listener>> _edges;
    std::size_t _edgeCursor = 0;
    std::vector<std::function<void()>> _disposeCallbacks;
};

template <class V>
class ValueNode : public NodeBase {
public:
    using NodeBase::NodeBase;
    const V& value() {
        ensureBuilt();
        if (_buildError) std::rethrow_exception(_buildError);
        if (!_value) throw StateError(std::string("unit '") + name() + "' depends on itself");
        return *_value;
    }
    const V* peek() const { return _value ? &*_value : nullptr; }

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
            if (_buildError) _buildError = nullptr;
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

// ---- the container -----------------------------------------------------------------------------

// Handle of an outside subscription (a view, a page model); dropping it stops watching.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::unique_ptr<Listener> listener) : _listener(std::move(listener)) {}
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            _listener = std::move(other._listener);
        }
        return *this;
    }
    ~Subscription() { reset(); }
    void reset();
    bool active() const { return _listener != nullptr; }

private:
    std::unique_ptr<Listener> _listener;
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

    // Gives a unit a fixed value in this container (platform services, test doubles). Must come
    // before the unit's first use.
    template <class T, class Def>
    void overrideWithValue(const Def& def, T value);

    // Internal, used by nodes and Ref.
    NodeBase* find(const UnitId& id) {
        auto it = _nodes.find(id);
        return it == _nodes.end() ? nullptr : it->second.get();
    }
    template <class V>
    ValueNode<V>& nodeFor(const UnitId& id) {
        NodeBase& base = obtain(id);
        return static_cast<ValueNode<V>&>(base);
    }
    NodeBase& obtain(const UnitId& id);
    void markChanged(NodeBase& node);
    void enqueueRebuild(NodeBase& node);
    void enqueueCallback(detail::CallbackListener& listener);
    void dropCallback(detail::CallbackListener& listener);
    void scheduleDisposeCheck(NodeBase& node);
    void forget(NodeBase& node);
    void flush();
    void buildStarted() { ++_activeBuilds; }
    void buildEnded();
    bool tearingDown() const { return _tearingDown; }

private:
    Scheduler& _scheduler;
    std::unordered_map<UnitId, std::shared_ptr<NodeBase>, UnitIdHash> _nodes;
    std::vector<std::vector<NodeBase*>> _dirtyByDepth;
    std::size_t _dirtyCount = 0;
    std::vector<detail::CallbackListener*> _callbacks;
    std::vector<detail::CallbackListener*> _delivering;
    std::vector<std::shared_ptr<NodeBase>> _graveyard;
    bool _flushing = false;
    bool _tearingDown = false;
    int _activeBuilds = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// ---- the handle a build receives ---------------------------------------------------------------

// Given to every build. It stays valid for the build it was made for: after the unit rebuilt or
// was disposed, `alive()` is false and every other call throws.
class Ref {
public:
    Ref(Container& container, NodeBase& node, std::uint64_t generation)
        : _container(&container), _life(node.life()), _generation(generation) {
        _life->retain();
    }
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
    NodeBase& self() const {
        if (!alive()) throw StateError("a build used its Ref after the unit was rebuilt or disposed");
        return *_life->node;
    }

    Container* _container;
    NodeLife* _life;
    std::uint64_t _generation;
};

// ---- listeners ---------------------------------------------------------------------------------

namespace detail {

// A dependent unit's watch of a source: queues the dependent when the (selected) value changes.
class WatchEdge final : public Listener {
public:
    WatchEdge(NodeBase& dependent, std::function<bool()> selectionChanged)
        : Listener(selectionChanged ? Kind::selectedWatch : Kind::watch),
          dependent(&dependent),
          selectionChanged(std::move(selectionChanged)) {}
    void sourceChanged() override {
        if (!selectionChanged || selectionChanged()) dependent->container().enqueueRebuild(*dependent);
    }
    NodeBase* dependent;
    std::function<bool()> selectionChanged;
};

// A callback run after propagation settles.
class CallbackListener : public Listener {
public:
    explicit CallbackListener(Container& container) : Listener(Kind::callback), container(&container) {}
    ~CallbackListener() override;
    void sourceChanged() override;
    virtual void deliver() = 0;
    Container* container;
    bool pending = false;
};

template <class F>
class CallbackListenerOf final : public CallbackListener {
public:
    CallbackListenerOf(Container& container, F fn) : CallbackListener(container), _fn(std::move(fn)) {}
    void deliver() override { _fn(); }

private:
    F _fn;
};

template <class F>
std::unique_ptr<CallbackListener> makeCallbackListener(Container& container, F fn) {
    return std::make_unique<CallbackListenerOf<F>>(container, std::move(fn));
}

}  // namespace detail

inline void Subscription::reset() { _listener.reset(); }

template <class V>
V Ref::watch(const UnitHandle<V>& unit) const {
    NodeBase& me = self();
    // Fast path: a rebuild usually watches what the last build watched, in the same order.
    if (Listener* edge = me.takeNextPreviousEdge(unit.id, Listener::Kind::watch)) {
        auto& source = static_cast<ValueNode<V>&>(*edge->source);
        me.raiseDepth(source.depth());
        return source.value();
    }
    auto& source = _container->nodeFor<V>(unit.id);
    if (!me.reusableEdge(&source, false)) {
        auto edge = std::make_unique<detail::WatchEdge>(me, nullptr);
        source.addListener(edge.get());
        me.addEdge(std::move(edge));
    }
    me.raiseDepth(source.depth());
    return source.value();
}

template <class V, class Select>
auto Ref::watch(const UnitHandle<V>& unit, Select select) const -> decltype(select(std::declval<const V&>())) {
    using S = std::decay_t<decltype(select(std::declval<const V&>()))>;
    NodeBase& me = self();
    auto& source = _container->nodeFor<V>(unit.id);
    auto selected = std::make_shared<S>(select(source.value()));
    auto check = [src = &source, select, selected]() mutable {
        S next = select(src->value());
        if (next == *selected) return false;
        *selected = std::move(next);
        return true;
    };
    if (auto* edge = me.reusableEdge(&source, true)) {
        static_cast<detail::WatchEdge*>(edge)->selectionChanged = std::move(check);
    } else {
        auto e = std::make_unique<detail::WatchEdge>(me, std::move(check));
        source.addListener(e.get());
        me.addEdge(std::move(e));
    }
    me.raiseDepth(source.depth());
    return *selected;
}

template <class V>
void Ref::listen(const UnitHandle<V>& unit, std::type_identity_t<std::function<void(const V&)>> onChange) const {
    NodeBase& me = self();
    auto& source = _container->nodeFor<V>(unit.id);
    auto listener = detail::makeCallbackListener(
        *_container, [src = &source, onChange = std::move(onChange)] { onChange(src->value()); });
    source.addListener(listener.get());
    me.addEdge(std::move(listener));
}

template <class V>
Subscription Container::listen(const UnitHandle<V>& unit, std::type_identity_t<std::function<void(const V&)>> onChange,
                               bool fireImmediately) {
    auto& source = nodeFor<V>(unit.id);
    auto listener = detail::makeCallbackListener(
        *this, [src = &source, onChange = std::move(onChange)] { onChange(src->value()); });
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
            S next = select(src->value());
            if (next == *selected) return;
            *selected = std::move(next);
            onChange(*selected);
        });
    source.addListener(listener.get());
    return Subscription(std::move(listener));
}

// ---- unit kinds ----------------------------------------------------------------------------------

namespace detail {

// Puts an asynchronous unit into its loading state (keeping what it had) and starts `task`; its
// outcome becomes data or error unless the build that started it is no longer current.
template <class T>
void loadInto(ValueNode<AsyncValue<T>>& node, const Ref& ref, Task<T> task, bool isRefresh) {
    const auto* previous = node.peek();
    node.setValue(previous ? AsyncValue<T>::loadingFrom(*previous, isRefresh) : AsyncValue<T>::loading(), false);
    startDetached(std::move(task), [&node, ref](Outcome<T> outcome) {
        if (!ref.alive()) return;
        const auto* before = node.peek();
        if (outcome.ok()) {
            node.setValue(AsyncValue<T>::data(std::move(std::get<0>(outcome.value))), false);
        } else {
            node.setValue(before ? AsyncValue<T>::errorFrom(*before, outcome.error()) : AsyncValue<T>::error(outcome.error()),
                          false);
        }
    });
}

template <class T, class Build>
class PlainNode final : public ValueNode<T> {
public:
    PlainNode(Container& c, UnitId id, Build buildFn) : ValueNode<T>(c, std::move(id)), _buildFn(std::move(buildFn)) {}

protected:
    void build(bool, bool first) override {
        Ref ref(this->_container, *this, this->generation());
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
        Ref ref(this->_container, *this, this->generation());
        this->runBuild(first, [&] { loadInto(*this, ref, _buildFn(ref), isRefresh); });
    }

private:
    Build _buildFn;
};

}  // namespace detail

// A unit whose value is computed by `build(Ref)`.
template <class T>
class Provider final : public UnitDef {
public:
    using Build = std::function<T(const Ref&)>;
    Provider(const char* name, Lifetime lifetime, Build build) : UnitDef(name, lifetime), _build(std::move(build)) {}
    operator UnitHandle<T>() const { return handle(); }
    UnitHandle<T> handle() const { return {UnitId{this, nullptr}}; }
    std::shared_ptr<NodeBase> createNode(Container& c, UnitId id) const override {
        return std::make_shared<detail::PlainNode<T, Build>>(c, std::move(id), _build);
    }

private:
    Build _build;
};

// A unit that loads its value asynchronously.
template <class T>
class FutureProvider final : public UnitDef {
public:
    using Build = std::function<Task<T>(Ref)>;
    FutureProvider(const char* name, Lifetime lifetime, Build build)
        : UnitDef(name, lifetime), _build(std::move(build)) {}
    operator UnitHandle<AsyncValue<T>>() const { return handle(); }
    UnitHandle<AsyncValue<T>> handle() const { return {UnitId{this, nullptr}}; }
    std::shared_ptr<NodeBase> createNode(Container& c, UnitId id) const override {
        return std::make_shared<detail::FutureNode<T, Build>>(c, std::move(id), _build);
    }

private:
    Build _build;
};

// A family of units, one per key; keys are compared by value.
template <class Def, class K>
class Family;

template <class T, class K>
class ProviderFamily final : public UnitDef {
public:
    using Build = std::function<T(const Ref&, const K&)>;
    ProviderFamily(const char* name, Lifetime lifetime, Build build)
        : UnitDef(name, lifetime), _build(std::move(build)) {}
    UnitHandle<T> operator()(K key) const { return {UnitId{this, std::make_shared<FamilyKey<K>>(std::move(key))}}; }
    std::shared_ptr<NodeBase> createNode(Container& c, UnitId id) const override {
        // The descriptor is static and outlives every node: the node calls its function in place.
        const K* key = &static_cast<const FamilyKey<K>&>(*id.key).value;
        auto bound = [build = &_build, key](const Ref& ref) { return (*build)(ref, *key); };
        return std::make_shared<detail::PlainNode<T, decltype(bound)>>(c, std::move(id), std::move(bound));
    }

private:
    Build _build;
};

template <class T, class K>
class FutureProviderFamily final : public UnitDef {
public:
    using Build = std::function<Task<T>(Ref, K)>;
    FutureProviderFamily(const char* name, Lifetime lifetime, Build build)
        : UnitDef(name, lifetime), _build(std::move(build)) {}
    UnitHandle<AsyncValue<T>> operator()(K key) const {
        return {UnitId{this, std::make_shared<FamilyKey<K>>(std::move(key))}};
    }
    std::shared_ptr<NodeBase> createNode(Container& c, UnitId id) const override {
        const K& key = static_cast<const FamilyKey<K>&>(*id.key).value;
        auto bound = [build = _build, key](Ref ref) { return build(std::move(ref), key); };
        return std::make_shared<detail::FutureNode<T, decltype(bound)>>(c, std::move(id), std::move(bound));
    }

private:
    Build _build;
};

// ---- notifiers -----------------------------------------------------------------------------------

namespace detail {
template <class S>
class NotifierNodeBase;
}

// A holder of mutable state: `build` gives the first state (and reruns when a watched unit
// changes; the holder object and its own fields survive), `setState` replaces it and always
// notifies.
template <class S>
class Notifier {
public:
    using State = S;
    virtual ~Notifier() = default;
    virtual S build(Ref ref) = 0;

    const S& state() const { return _node->value(); }
    void setState(S next) { _node->setValue(std::move(next), false); }
    bool mounted() const { return _node && !_node->disposed(); }

protected:
    // The handle of the current build.
    const Ref& ref() const { return *_ref; }

private:
    template <class>
    friend class detail::NotifierNodeBase;
    ValueNode<S>* _node = nullptr;
    std::optional<Ref> _ref;
};

// A holder whose state loads asynchronously.
template <class S>
class AsyncNotifier {
public:
    using State = AsyncValue<S>;
    virtual ~AsyncNotifier() = default;
    virtual Task<S> build(Ref ref) = 0;

    const AsyncValue<S>& state() const { return _node->value(); }
    void setState(AsyncValue<S> next) { _node->setValue(std::move(next), false); }
    bool mounted() const { return _node && !_node->disposed(); }

protected:
    const Ref& ref() const { return *_ref; }

private:
    template <class>
    friend class detail::NotifierNodeBase;
    ValueNode<AsyncValue<S>>* _node = nullptr;
    std::optional<Ref> _ref;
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
class NotifierNodeBase : public ValueNode<typename N::State>, public HolderAccess {
public:
    using State = typename N::State;
    NotifierNodeBase(Container& c, UnitId id, std::unique_ptr<N> notifier)
        : ValueNode<State>(c, std::move(id)), _notifier(std::move(notifier)) {
        _notifier->_node = this;
    }
    void* holder() override {
        this->ensureBuilt();
        return _notifier.get();
    }

protected:
    void build(bool isRefresh, bool first) override {
        Ref ref(this->_container, *this, this->generation());
        _notifier->_ref.emplace(ref);
        this->runBuild(first, [&] {
            if constexpr (IsAsyncNotifier<N>) {
                buildAsync(ref, isRefresh);
            } else {
                this->setValue(_notifier->build(ref), false);
            }
        });
    }

    void buildAsync(const Ref& ref, bool isRefresh) { loadInto(*this, ref, _notifier->build(ref), isRefresh); }

    std::unique_ptr<N> _notifier;
};

template <class N>
class NotifierNode final : public NotifierNodeBase<N> {
public:
    using NotifierNodeBase<N>::NotifierNodeBase;
};

}  // namespace detail

template <class N>
class NotifierProvider final : public UnitDef {
public:
    using State = typename N::State;
    using Create = std::function<std::unique_ptr<N>()>;
    NotifierProvider(const char* name, Lifetime lifetime, Create create = [] { return std::make_unique<N>(); })
        : UnitDef(name, lifetime), _create(std::move(create)) {}
    operator UnitHandle<State>() const { return handle(); }
    UnitHandle<State> handle() const { return {UnitId{this, nullptr}}; }
    NotifierHandle<N> notifier() const { return {UnitId{this, nullptr}}; }
    std::shared_ptr<NodeBase> createNode(Container& c, UnitId id) const override {
        return std::make_shared<detail::NotifierNode<N>>(c, std::move(id), _create());
    }

private:
    Create _create;
};

template <class N, class K>
class NotifierProviderFamily final : public UnitDef {
public:
    using State = typename N::State;
    using Create = std::function<std::unique_ptr<N>(const K&)>;
    NotifierProviderFamily(const char* name, Lifetime lifetime, Create create)
        : UnitDef(name, lifetime), _create(std::move(create)) {}
    UnitHandle<State> operator()(K key) const { return {UnitId{this, std::make_shared<FamilyKey<K>>(std::move(key))}}; }
    NotifierHandle<N> notifier(K key) const {
        return {UnitId{this, std::make_shared<FamilyKey<K>>(std::move(key))}};
    }
    std::shared_ptr<NodeBase> createNode(Container& c, UnitId id) const override {
        const K& key = static_cast<const FamilyKey<K>&>(*id.key).value;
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
    UnitId id{&def, nullptr};
    if (_nodes.count(id)) throw StateError(std::string("unit '") + def.name() + "' was overridden after its first use");
    _nodes.emplace(id, std::make_shared<detail::FixedNode<T>>(*this, id, std::move(value)));
}

template <class N>
N& Container::read(const NotifierHandle<N>& unit) {
    NodeBase& node = obtain(unit.id);
    auto* access = dynamic_cast<detail::HolderAccess*>(&node);
    if (!access) throw StateError(std::string("unit '") + node.name() + "' is not a notifier");
    N& holder = *static_cast<N*>(access->holder());
    scheduleDisposeCheck(node);
    return holder;
}

}  // namespace kinlo
