#include "model/settings/uVeltoLogItem.h"

#include "KroShare/uKroDateTime.h"

namespace model {

namespace {

// The record has no rules of its own; only its display name differs: the
// line as the log file shows it, fields separated by commas.
struct TVeltoLogItemRules : TVeltoLogItem_RulesBase {
    static std::string GetDisplayName(const TVeltoLogItem &item)
    {
        return DateTimeToStr(item.GetDate()) + "," + item.GetMsgType() + "," + std::to_string(item.GetID()) + "," +
               item.GetIDDescript() + "," + item.GetLogMessage();
    }
};

} // namespace

KRO_ITEM_IMPLEMENTATION(TVeltoLogItem, TVeltoLogItemRules, "TVeltoLogItem", "Date", 1, TVeltoLogItem_FIELDS)

TVeltoLogItem *TVeltoLogItems::GetItemByPrimaryKey(TDateTime date) const
{
    if (!PrimaryIndex())
        throw Exception("No primary index");
    return static_cast<TVeltoLogItem *>(PrimaryIndex()->Find({TVariant(date)}));
}

} // namespace model
