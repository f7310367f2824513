#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kinlo::hashing {

inline void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void add(std::size_t& seed, const T& value) {
    combine(seed, std::hash<T>{}(value));
}

template <class T>
void add(std::size_t& seed, const std::optional<T>& value) {
    combine(seed, value ? std::hash<T>{}(*value) : 0x51ed27u);
}

template <class T>
void add(std::size_t& seed, const std::vector<T>& values) {
    combine(seed, values.size());
    for (const T& value : values) add(seed, value);
}

}  // namespace kinlo::hashing
