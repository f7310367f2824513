#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/persistence/usage_data_manager.h"

namespace kinlo {

const NotifierProvider<ModuleKeysManager> moduleKeysManagerProvider("moduleKeysManagerProvider",
                                                                    Lifetime::keepAlive);
const NotifierProvider<UsageDataManager> usageDataManagerProvider("usageDataManagerProvider",
                                                                  Lifetime::keepAlive);

}  // namespace kinlo
