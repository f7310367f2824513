#pragma once
// Part of the state container: include "kinlo_runtime/state/container.h".

#include <cstddef>
#include <memory>
#include <utility>

namespace kinlo::detail {

class Graph;
class NodeBase;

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

// Deletes a listener the way its kind requires (see CallbackListener).
struct ListenerDeleter {
    void operator()(Listener* listener) const noexcept;
};
using ListenerPtr = std::unique_ptr<Listener, ListenerDeleter>;

// A callback run after propagation settles: an outside subscription or a build's `listen`.
//
// The listener rule, in full. A callback may delete its own listener while it runs: it drops
// its Subscription, or what it does rebuilds the unit whose build listened. Deleting it then
// (`release`) detaches it at once (no source, off the delivery lists, so it hears nothing more)
// and leaves the memory to `deliver`, which deletes it when the call returns. A callback may
// also delete a later listener of the same delivery (a view closing another): the delivery list
// holds a null in its place. A failure thrown by the callback is the container's to report
// (`Container::setCallbackErrorReporter`); it never reaches whoever wrote the change.
class CallbackListener : public Listener {
public:
    explicit CallbackListener(Graph& graph) : Listener(Kind::callback), graph(&graph) {}
    ~CallbackListener() override;
    void sourceChanged() noexcept override;

    // Runs the callback; exceptions pass to the caller.
    void deliver();
    // What dropping the owning handle does.
    void release() noexcept;

    Graph* graph;
    // Queued for the next delivery.
    bool pending = false;

protected:
    virtual void call() = 0;

private:
    bool _running = false;
    bool _released = false;
};

template <class F>
class CallbackListenerOf final : public CallbackListener {
public:
    CallbackListenerOf(Graph& graph, F fn) : CallbackListener(graph), _fn(std::move(fn)) {}

protected:
    void call() override { _fn(); }

private:
    F _fn;
};

template <class F>
std::unique_ptr<CallbackListener, ListenerDeleter> makeCallbackListener(Graph& graph, F fn) {
    return std::unique_ptr<CallbackListener, ListenerDeleter>(new CallbackListenerOf<F>(graph, std::move(fn)));
}

}  // namespace kinlo::detail
