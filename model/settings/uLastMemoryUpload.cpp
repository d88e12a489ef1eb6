/*
 * Binds TLastMemoryUpload to its table name and key field, with the base rules unchanged.
 */
#include "model/settings/uLastMemoryUpload.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TLastMemoryUpload, TLastMemoryUpload_RulesBase, "LastMemoryUpload", "LastMemoryUploadID",
                        21, TLastMemoryUpload_FIELDS)

} // namespace model
