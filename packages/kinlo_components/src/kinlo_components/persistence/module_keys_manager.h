#pragma once

#include "kinlo_components/persistence/models/module_keys.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// Holds the configuration record; it changes only through updateModuleKeys.
class ModuleKeysManager final : public Notifier<ModuleKeys> {
public:
    ModuleKeys build(Ref) override { return ModuleKeys{}; }
    void updateModuleKeys(const ModuleKeysUpdate& update) { setState(mergeModuleKeys(state(), update)); }
};

extern const NotifierProvider<ModuleKeysManager> moduleKeysManagerProvider;

inline UnitHandle<ModuleKeys> moduleKeys() { return moduleKeysManagerProvider; }

}  // namespace kinlo
