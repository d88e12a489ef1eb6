/*
 * Invokes the macro that implements TFileInformation from its shared field list.
 */
#include "KroShare/uFileInformation.h"

namespace kroshare {

KRO_ITEM_IMPLEMENTATION(TFileInformation, TFileInformation_RulesBase, "FileInformation", "FileInformationID", 1,
                        TFileInformation_FIELDS)

} // namespace kroshare
