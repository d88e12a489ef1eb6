#include "model/settings/uLastMemoryUpload.h"

KRO_ITEM_IMPLEMENTATION(TLastMemoryUpload, TLastMemoryUpload_RulesBase, "LastMemoryUpload", "LastMemoryUploadID",
                        21, TLastMemoryUpload_FIELDS)
