#include "model/sites/uCvR3300_Rules.h"

std::string TCvR3300_Rules::GetDisplayName(const TCvR3300 &item)
{
    return item.GetSiteName();
}
