/*
 * Supplies a controller's display name straight from its SiteName, even when empty.
 */
#include "model/sites/uCvR3300_Rules.h"

namespace model {

std::string TCvR3300_Rules::GetDisplayName(const TCvR3300 &item)
{
    return item.GetSiteName();
}

} // namespace model
