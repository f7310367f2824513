#pragma once
// The state container: named units of state, computed on first use, recomputed when what they
// watch changes, discarded when nothing watches them (autoDispose). A unit author uses what this
// page declares; the machinery is in state/detail/.

#include <concepts>
#include <cstdint>
#include <exception>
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

// Kept for the container's life, or discarded at the end of the turn in which its last watcher
// went (so a page replaced by one that watches the same unit keeps it).
enum class Lifetime { keepAlive, autoDispose };

namespace detail {
struct RefAccess;
}

}  // namespace kinlo

#include "kinlo_runtime/state/detail/graph.h"

namespace kinlo {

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

    Scheduler& scheduler() { return _graph.scheduler(); }
    // Expires with this container: for work that may finish after the unit that started it.
    std::weak_ptr<const bool> liveness() const { return _graph.liveness(); }

    template <class V>
    V read(const UnitHandle<V>& unit);
    template <class N>
    N& read(const NotifierHandle<N>& unit);
    template <SingleUnit D>
    auto read(const D& def) {
        return read(def.handle());
    }

    // Calls `onChange(next)` after every change of the unit; keeps the unit alive meanwhile.
    template <class V>
    [[nodiscard]] Subscription listen(const UnitHandle<V>& unit,
                                      std::type_identity_t<std::function<void(const V&)>> onChange,
                                      bool fireImmediately = false);
    template <SingleUnit D, class F>
    [[nodiscard]] Subscription listen(const D& def, F&& onChange, bool fireImmediately = false) {
        return listen(def.handle(), std::forward<F>(onChange), fireImmediately);
    }
    // Like listen, on a selected part: calls back only when the selection changes.
    template <class V, class Select>
    [[nodiscard]] Subscription listenSelected(const UnitHandle<V>& unit, Select select,
                                              std::function<void(const decltype(select(std::declval<V>()))&)> onChange);

    // Rebuilds the unit now, as a refresh (an async unit keeps showing its data meanwhile).
    template <class V>
    void invalidate(const UnitHandle<V>& unit) {
        if (auto* node = _graph.find(unit.id)) node->rebuild(true);
    }
    template <SingleUnit D>
    void invalidate(const D& def) {
        invalidate(def.handle());
    }

    // Asks without creating.
    template <class V>
    bool exists(const UnitHandle<V>& unit) const {
        return _graph.contains(unit.id);
    }
    template <SingleUnit D>
    bool exists(const D& def) const {
        return exists(def.handle());
    }
    std::size_t unitCount() const { return _graph.nodeCount(); }

    // Gives a unit a fixed value in this container (platform services, test doubles). Must come
    // before the unit's first use.
    template <class T, class Def>
    void overrideWithValue(const Def& def, T value);

    // Told when an outside callback fails (a listener, an onDispose callback). The writer of the
    // change never gets that failure, and the other listeners still hear of the change. By
    // default debug builds print it to stderr and release builds drop it; an empty reporter drops it.
    using CallbackErrorReporter = std::function<void(const char* unitName, std::exception_ptr error)>;
    void setCallbackErrorReporter(CallbackErrorReporter reporter) {
        _graph.setCallbackErrorReporter(std::move(reporter));
    }

private:
    friend class Ref;
    detail::Graph _graph;
};

// Given to every build. It stays valid for the build it was made for: after the unit rebuilt or
// was disposed, `alive()` is false and every other call throws. Watches and listens are taken
// before the build's first co_await; later ones are refused.
class Ref {
public:
    Ref(const Ref& other) : _graph(other._graph), _life(other._life), _generation(other._generation) {
        _life->retain();
    }
    // Retaining the other's life before releasing ours keeps self-assignment safe.
    Ref& operator=(const Ref& other) {  // NOLINT(bugprone-unhandled-self-assignment)
        other._life->retain();
        _life->release();
        _graph = other._graph;
        _life = other._life;
        _generation = other._generation;
        return *this;
    }
    ~Ref() { _life->release(); }

    bool alive() const {
        return _life->node && !_life->node->disposed() && _life->node->generation() == _generation;
    }
    Container& container() const { return _graph->owner(); }
    Scheduler& scheduler() const { return _graph->scheduler(); }

    // This build reruns when the unit's value changes.
    template <class V>
    V watch(const UnitHandle<V>& unit) const;
    // Watches a part of a unit: this build reruns only when `select(value)` changes.
    template <class V, class Select>
    auto watch(const UnitHandle<V>& unit, Select select) const -> decltype(select(std::declval<const V&>()));
    template <SingleUnit D>
    auto watch(const D& def) const {
        return watch(def.handle());
    }
    template <SingleUnit D, class Select>
    auto watch(const D& def, Select select) const {
        return watch(def.handle(), std::move(select));
    }

    // The unit's value, without rebuilding this one when it changes.
    template <class V>
    V read(const UnitHandle<V>& unit) const {
        self();
        return container().read(unit);
    }
    template <class N>
    N& read(const NotifierHandle<N>& unit) const {
        self();
        return container().read(unit);
    }
    template <SingleUnit D>
    auto read(const D& def) const {
        return read(def.handle());
    }

    // Runs `onChange(next)` after each change of `unit` until this build ends.
    template <class V>
    void listen(const UnitHandle<V>& unit, std::type_identity_t<std::function<void(const V&)>> onChange) const;

    template <class V>
    void invalidate(const UnitHandle<V>& unit) const {
        self();
        container().invalidate(unit);
    }
    template <SingleUnit D>
    void invalidate(const D& def) const {
        invalidate(def.handle());
    }
    // Rebuilds this unit in a later turn, as a refresh.
    void invalidateSelf() const {
        self();
        scheduler().post([copy = *this] {
            if (copy.alive()) copy._life->node->rebuild(true);
        });
    }

    template <class V>
    bool exists(const UnitHandle<V>& unit) const {
        return container().exists(unit);
    }
    template <SingleUnit D>
    bool exists(const D& def) const {
        return exists(def.handle());
    }

    // Runs when this build's value is replaced (the next build starts) or the unit is discarded.
    void onDispose(std::function<void()> fn) const { self().addDisposeCallback(std::move(fn)); }

private:
    friend struct detail::RefAccess;
    Ref(detail::Graph& graph, detail::NodeBase& node)
        : _graph(&graph), _life(node.life()), _generation(node.generation()) {
        _life->retain();
    }

    template <class V>
    [[gnu::noinline]] V watchFirstTime(const UnitHandle<V>& unit) const;
    detail::NodeBase& self() const {
        if (!alive()) [[unlikely]]
            detail::NodeBase::refuseStaleRef();
        return *_life->node;
    }
    template <class V>
    std::pair<detail::NodeBase&, detail::ValueNode<V>&> edgeEnds(const UnitHandle<V>& unit) const;

    detail::Graph* _graph;
    detail::NodeLife* _life;
    std::uint64_t _generation;
};

}  // namespace kinlo

#include "kinlo_runtime/state/detail/unit_nodes.h"

namespace kinlo {

// A unit whose value is computed by `build(Ref)`.
template <class T>
class Provider final : public detail::UnitDef {
public:
    using Build = std::function<T(const Ref&)>;
    Provider(const char* name, Lifetime lifetime, Build build) : UnitDef(name, lifetime), _build(std::move(build)) {}
    operator UnitHandle<T>() const { return handle(); }
    UnitHandle<T> handle() const { return {detail::UnitId{this, nullptr}}; }
    std::shared_ptr<detail::NodeBase> createNode(detail::Graph& g, detail::UnitId id) const override {
        return std::make_shared<detail::PlainNode<T, Build>>(g, std::move(id), _build);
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
    std::shared_ptr<detail::NodeBase> createNode(detail::Graph& g, detail::UnitId id) const override {
        return std::make_shared<detail::FutureNode<T, Build>>(g, std::move(id), _build);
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
    std::shared_ptr<detail::NodeBase> createNode(detail::Graph& g, detail::UnitId id) const override {
        return detail::makeFamilyNode<T, K>(g, std::move(id), _build);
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
    std::shared_ptr<detail::NodeBase> createNode(detail::Graph& g, detail::UnitId id) const override {
        return detail::makeFutureFamilyNode<T, K>(g, std::move(id), _build);
    }

private:
    Build _build;
};

// A holder of mutable state: `build` gives the first state (and reruns when a watched unit
// changes; the holder object and its own fields survive), `setState` replaces it and always
// notifies. `state()`, `setState`, `mounted()` and the current build's `ref()` come from the base.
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
    std::shared_ptr<detail::NodeBase> createNode(detail::Graph& g, detail::UnitId id) const override {
        return std::make_shared<detail::NotifierNode<N>>(g, std::move(id), _create());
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
    std::shared_ptr<detail::NodeBase> createNode(detail::Graph& g, detail::UnitId id) const override {
        auto holder = _create(detail::keyOf<K>(id));
        return std::make_shared<detail::NotifierNode<N>>(g, std::move(id), std::move(holder));
    }

private:
    Create _create;
};

}  // namespace kinlo

#include "kinlo_runtime/state/detail/container_impl.h"
