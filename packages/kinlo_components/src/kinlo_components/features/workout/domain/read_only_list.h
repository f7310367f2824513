#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"

namespace kinlo {

// The list field of a record: set once, then only read. Copies share the elements, so copying a
// whole workout copies no exercise; there is no way to change the elements through it.
template <class T>
class ReadOnlyList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;

    ReadOnlyList() = default;
    ReadOnlyList(std::vector<T> items)  // NOLINT: a list field is given as a vector
        : _items(items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items))) {}
    ReadOnlyList(std::initializer_list<T> items) : ReadOnlyList(std::vector<T>(items)) {}

    const_iterator begin() const { return items().begin(); }
    const_iterator end() const { return items().end(); }
    std::size_t size() const { return items().size(); }
    bool empty() const { return items().empty(); }
    const T& operator[](std::size_t i) const { return items()[i]; }
    const T& at(std::size_t i) const { return items().at(i); }
    const T& front() const { return items().front(); }
    const T& back() const { return items().back(); }

    // The elements as a read-only vector (no copy), or a copy to change.
    const std::vector<T>& view() const { return items(); }
    std::vector<T> toVector() const { return items(); }

    friend bool operator==(const ReadOnlyList& a, const ReadOnlyList& b) {
        return a._items == b._items || a.items() == b.items();
    }

private:
    const std::vector<T>& items() const {
        static const std::vector<T> kEmpty;
        return _items ? *_items : kEmpty;
    }

    std::shared_ptr<const std::vector<T>> _items;
};

// A list of records as a JSON array of their objects.
template <class T>
nlohmann::ordered_json toJsonArray(const ReadOnlyList<T>& items) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const T& item : items) out.push_back(item.toJson());
    return out;
}

namespace debug_text {
template <class T>
std::string of(const ReadOnlyList<T>& items) {
    return of(items.view());
}
}  // namespace debug_text

namespace hashing {
template <class T>
void add(std::size_t& seed, const ReadOnlyList<T>& values) {
    add(seed, values.view());
}
}  // namespace hashing

}  // namespace kinlo
