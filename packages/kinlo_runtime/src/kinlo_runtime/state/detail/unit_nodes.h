#pragma once
// Part of the state container: include "kinlo_runtime/state/container.h". The nodes behind each
// kind of unit.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kinlo {

template <class S>
class AsyncNotifier;

namespace detail {

struct RefAccess {
    static Ref make(NodeBase& node) { return {node.graph(), node}; }
};
inline Ref refFor(NodeBase& node) { return RefAccess::make(node); }

// Stops a build's coroutine at its next await once the build is no longer current.
class BuildStop final : public StopCondition {
public:
    explicit BuildStop(const Ref& ref) : _ref(ref) {}
    bool stopRequested() const override { return !_ref.alive(); }

private:
    Ref _ref;
};

// Puts an asynchronous unit into its loading state (keeping what it had) and starts `task`; its
// outcome becomes data or error unless the build that started it is no longer current, in which
// case the task ends at its next await. The outcome is written from a detached coroutine, where
// an exception would end the process: listeners report their own failures, and anything else
// that escapes the write is reported too.
template <class T>
void loadInto(ValueNode<AsyncValue<T>>& node, const Ref& ref, Task<T> task, bool isRefresh) {
    const auto* previous = node.peek();
    node.setValue(previous ? AsyncValue<T>::loadingFrom(*previous, isRefresh) : AsyncValue<T>::loading(), false);
    startDetached(
        std::move(task),
        [&node, ref](Outcome<T> outcome) {
            if (!ref.alive()) return;
            const auto* before = node.peek();
            try {
                if (outcome.ok()) {
                    node.setValue(AsyncValue<T>::data(std::move(std::get<0>(outcome.value))), false);
                } else {
                    node.setValue(before ? AsyncValue<T>::errorFrom(*before, outcome.error())
                                         : AsyncValue<T>::error(outcome.error()),
                                  false);
                }
            } catch (...) {
                node.graph().reportCallbackError(node.name(), std::current_exception());
            }
        },
        std::make_shared<BuildStop>(ref));
}

template <class T, class Build>
class PlainNode final : public ValueNode<T> {
public:
    PlainNode(Graph& g, UnitId id, Build buildFn) : ValueNode<T>(g, std::move(id)), _buildFn(std::move(buildFn)) {}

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
    FutureNode(Graph& g, UnitId id, Build buildFn)
        : ValueNode<AsyncValue<T>>(g, std::move(id)), _buildFn(std::move(buildFn)) {}

protected:
    void build(bool isRefresh, bool first) override {
        Ref ref = refFor(*this);
        this->runBuild(first, [&] { loadInto(*this, ref, _buildFn(ref), isRefresh); });
    }

private:
    Build _buildFn;
};

template <class T, class K, class Build>
std::shared_ptr<NodeBase> makeFamilyNode(Graph& g, UnitId id, const Build& build) {
    // The descriptor is static and outlives every node: the node calls its function in place.
    const K* key = &keyOf<K>(id);
    auto bound = [build = &build, key](const Ref& ref) { return (*build)(ref, *key); };
    return std::make_shared<PlainNode<T, decltype(bound)>>(g, std::move(id), std::move(bound));
}

template <class T, class K, class Build>
std::shared_ptr<NodeBase> makeFutureFamilyNode(Graph& g, UnitId id, const Build& build) {
    const K& key = keyOf<K>(id);
    auto bound = [build, key](Ref ref) { return build(std::move(ref), key); };
    return std::make_shared<FutureNode<T, decltype(bound)>>(g, std::move(id), std::move(bound));
}

// A unit given a fixed value in one container.
template <class T>
class FixedNode final : public ValueNode<T> {
public:
    FixedNode(Graph& g, UnitId id, T value) : ValueNode<T>(g, std::move(id)), _fixed(std::move(value)) {}

protected:
    void build(bool, bool first) override {
        this->runBuild(first, [&] { this->setValue(_fixed, true); });
    }

private:
    T _fixed;
};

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
    NotifierNode(Graph& g, UnitId id, std::unique_ptr<N> notifier)
        : ValueNode<State>(g, std::move(id)), _notifier(std::move(notifier)) {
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
}  // namespace kinlo
