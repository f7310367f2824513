#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace kinlo {

// One argument of a route: an id, a text or any record with ==, such as an `Assessment`. Copies share
// the value, which never changes.
class RouteValue {
public:
    RouteValue() = default;
    template <class T, class V = std::decay_t<T>>
        requires(!std::is_same_v<V, RouteValue>)
    // Implicit, as route tables read like literals; the requires-clause leaves copies and moves of
    // a RouteValue to its own constructors.
    // NOLINTNEXTLINE(google-explicit-constructor,bugprone-forwarding-reference-overload)
    RouteValue(T&& value) {
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
            store<std::int64_t>(static_cast<std::int64_t>(value));
        } else if constexpr (std::is_convertible_v<V, std::string> && !std::is_same_v<V, std::string>) {
            store<std::string>(std::string(std::forward<T>(value)));
        } else {
            store<V>(std::forward<T>(value));
        }
    }

    bool empty() const { return _value == nullptr; }
    template <class T>
    bool holds() const {
        return _type != nullptr && *_type == typeid(T);
    }
    // The value when it is a `T`, else null.
    template <class T>
    const T* get() const {
        return holds<T>() ? static_cast<const T*>(_value.get()) : nullptr;
    }

    friend bool operator==(const RouteValue& a, const RouteValue& b) {
        if (a._value == b._value) return true;
        if (a._type == nullptr || b._type == nullptr || *a._type != *b._type) return false;
        return a._equals(a._value.get(), b._value.get());
    }

private:
    template <class V, class U>
    void store(U&& value) {
        _value = std::make_shared<const V>(std::forward<U>(value));
        _type = &typeid(V);
        _equals = [](const void* a, const void* b) { return *static_cast<const V*>(a) == *static_cast<const V*>(b); };
    }

    std::shared_ptr<const void> _value;
    const std::type_info* _type = nullptr;
    bool (*_equals)(const void*, const void*) = nullptr;
};

}  // namespace kinlo
