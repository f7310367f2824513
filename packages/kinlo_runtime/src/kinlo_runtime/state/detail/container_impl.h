#pragma once
// Part of the state container: include "kinlo_runtime/state/container.h". Template bodies of
// Container and Ref.

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace kinlo {

template <class V>
V Container::read(const UnitHandle<V>& unit) {
    auto& node = _graph.nodeFor<V>(unit.id);
    V value = node.value();
    _graph.scheduleDisposeCheck(node);
    return value;
}

template <class N>
N& Container::read(const NotifierHandle<N>& unit) {
    detail::NodeBase& node = _graph.obtain(unit.id);
    auto* access = dynamic_cast<detail::HolderAccess*>(&node);
    if (!access) throw StateError(std::string("unit '") + node.name() + "' is not a notifier");
    N& holder = *static_cast<N*>(access->holder());
    _graph.scheduleDisposeCheck(node);
    return holder;
}

template <class V>
Subscription Container::listen(const UnitHandle<V>& unit, std::type_identity_t<std::function<void(const V&)>> onChange,
                               bool fireImmediately) {
    auto& source = _graph.nodeFor<V>(unit.id);
    // A failed build has no value to hand over: the listener hears of the next one.
    auto listener = detail::makeCallbackListener(_graph, [src = &source, onChange = std::move(onChange)] {
        if (const V* value = src->current()) onChange(*value);
    });
    source.addListener(listener.get());
    // The caller is here to take a failure of its own first call.
    if (fireImmediately) listener->deliver();
    return Subscription(std::move(listener));
}

template <class V, class Select>
Subscription Container::listenSelected(const UnitHandle<V>& unit, Select select,
                                       std::function<void(const decltype(select(std::declval<V>()))&)> onChange) {
    using S = std::decay_t<decltype(select(std::declval<V>()))>;
    auto& source = _graph.nodeFor<V>(unit.id);
    auto selected = std::make_shared<S>(select(source.value()));
    auto listener = detail::makeCallbackListener(
        _graph, [src = &source, select, selected, onChange = std::move(onChange)]() mutable {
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

template <class T, class Def>
void Container::overrideWithValue(const Def& def, T value) {
    detail::UnitId id{&def, nullptr};
    _graph.install(id, std::make_shared<detail::FixedNode<T>>(_graph, id, std::move(value)));
}

template <class V>
std::pair<detail::NodeBase&, detail::ValueNode<V>&> Ref::edgeEnds(const UnitHandle<V>& unit) const {
    detail::NodeBase& me = self();
    auto& source = _graph->nodeFor<V>(unit.id);
    if (!me.building()) me.refuseLateWatch(source);
    return {me, source};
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
    auto listener = detail::makeCallbackListener(*_graph, [src = &source, onChange = std::move(onChange)] {
        if (const V* value = src->current()) onChange(*value);
    });
    source.addListener(listener.get());
    me.addEdge(std::move(listener));
}

}  // namespace kinlo
