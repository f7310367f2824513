#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kinlo {

// The state of a unit that loads: loading, data or error. Loading and error may keep the previous
// value. A loading state says why it loads: a refresh (invalidate) or a reload (a watched value
// changed); pages go on showing the previous data during a refresh only.
template <class T>
class AsyncValue {
public:
    using ValueType = T;
    enum class Kind { loading, data, error };

    static AsyncValue loading() { return AsyncValue(Kind::loading); }
    static AsyncValue data(T value) {
        AsyncValue v(Kind::data);
        v._value.emplace(std::move(value));
        return v;
    }
    static AsyncValue error(std::exception_ptr error) {
        AsyncValue v(Kind::error);
        v._error = std::move(error);
        return v;
    }

    // The loading state that follows `previous`, keeping its value.
    static AsyncValue loadingFrom(const AsyncValue& previous, bool isRefresh) {
        AsyncValue v(Kind::loading);
        v._value = previous._value;
        v._isRefreshing = isRefresh && previous._value.has_value();
        v._isReloading = !isRefresh && previous._value.has_value();
        return v;
    }
    // The error state that follows `previous`, keeping its value.
    static AsyncValue errorFrom(const AsyncValue& previous, std::exception_ptr error) {
        AsyncValue v(Kind::error);
        v._value = previous._value;
        v._error = std::move(error);
        return v;
    }

    Kind kind() const { return _kind; }
    bool isLoading() const { return _kind == Kind::loading; }
    bool hasValue() const { return _value.has_value(); }
    bool hasError() const { return _kind == Kind::error; }
    bool isRefreshing() const { return _isRefreshing; }
    bool isReloading() const { return _isReloading; }

    // The current or previous value; throws when there is none.
    const T& value() const {
        if (!_value) throw std::logic_error("AsyncValue::value() called on a state without a value");
        return *_value;
    }
    const T* valueOrNull() const { return _value ? &*_value : nullptr; }
    std::exception_ptr errorPtr() const { return _error; }

    // What a page shows: data, also during a refresh that keeps data; the loading view while
    // loading for the first time or reloading; the error view on error.
    template <class OnData, class OnError, class OnLoading>
    auto when(OnData onData, OnError onError, OnLoading onLoading) const {
        if (_kind == Kind::data || (_kind == Kind::loading && _isRefreshing)) return onData(*_value);
        if (_kind == Kind::error) return onError(_error);
        return onLoading();
    }

    friend bool operator==(const AsyncValue& a, const AsyncValue& b) {
        if (a._kind != b._kind || a._error != b._error || a._isRefreshing != b._isRefreshing ||
            a._isReloading != b._isReloading || a._value.has_value() != b._value.has_value())
            return false;
        if constexpr (std::equality_comparable<T>) {
            return !a._value || *a._value == *b._value;
        } else {
            return !a._value;
        }
    }

private:
    explicit AsyncValue(Kind kind) : _kind(kind) {}

    Kind _kind;
    std::optional<T> _value;
    std::exception_ptr _error;
    bool _isRefreshing = false;
    bool _isReloading = false;
};

}  // namespace kinlo
