#pragma once
// Part of the state container: include "kinlo_runtime/state/container.h".

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace kinlo {

enum class Lifetime;

namespace detail {

class Graph;
class NodeBase;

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

// A unit's identity: its descriptor, and for a family member its key.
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
    virtual std::shared_ptr<NodeBase> createNode(Graph& graph, UnitId id) const = 0;

private:
    const char* _name;
    Lifetime _lifetime;
};

template <class K>
UnitId keyedId(const UnitDef* def, K key) {
    return UnitId{def, std::make_shared<FamilyKey<K>>(std::move(key))};
}

// The key a family member's node was made for; the descriptor and the id outlive the node.
template <class K>
const K& keyOf(const UnitId& id) {
    return static_cast<const FamilyKey<K>&>(*id.key).value;
}

}  // namespace detail
}  // namespace kinlo
