#pragma once

#include "persistence/models/module_keys.h"
#include "state/container.h"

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
