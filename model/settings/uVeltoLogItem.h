#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One line of a program log, as the server hands its log file to a client.
// Transferred only. It has no rules: setters keep every text whole.

#define TVeltoLogItem_FIELDS(F) \
    F(DateTime, Date)           \
    F(String<>, MsgType)        \
    F(Integer, ID)              \
    F(String<>, IDDescript)     \
    F(String<>, LogMessage)

namespace model {

class TVeltoLogItem : public TItem {
    KRO_ITEM(TVeltoLogItem, TItem, TVeltoLogItem_FIELDS)
};
KRO_ITEM_RULES(TVeltoLogItem, TVeltoLogItem_FIELDS)

// The key of a log line is its time, a date-time. The primary index holds
// the lines by their exact time (several lines may share one), so a line is
// looked up by a TDateTime; an integer key finds none. GetPrimaryKey of a
// line answers its time rounded to a whole day number: a day, not an
// identity.
class TVeltoLogItems : public TItems {
    KRO_ITEMS(TVeltoLogItems, TVeltoLogItem)

    // The first line of that exact time, or nullptr.
    TVeltoLogItem *GetItemByPrimaryKey(TDateTime date) const;
};

} // namespace model
