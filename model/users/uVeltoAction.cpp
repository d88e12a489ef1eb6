/*
 * Turns the action list of the header into a constant table and answers lookups on it by name. The
 * code and caption lookups go through FindAction and give 0 or an empty text when it finds
 * nothing. The screen caption comes from a second table, searched by the record's Section.
 */
#include "model/users/uVeltoAction.h"

#include <algorithm>
#include <utility>

namespace model {

KRO_ITEM_IMPLEMENTATION(TVeltoAction, TVeltoAction_RulesBase, "VeltoAction", "VeltoActionID", 21,
                        TVeltoAction_FIELDS)

namespace {

// #Name turns the identifier itself into the stored text, so renaming an entry in VELTO_ACTIONS
// also changes the name that lookups match.
#define VELTO_ACTION_ENTRY(Name, Code, Caption) {#Name, Code, Caption},
constexpr TVeltoActionEntry Actions[] = {VELTO_ACTIONS(VELTO_ACTION_ENTRY)};
#undef VELTO_ACTION_ENTRY

constexpr std::pair<int, std::string_view> SectionCaptions[] = {
    {1, "Dashboard"},       {2, "Alarm Status"},     {3, "Reports"},        {4, "Real-time"},
    {5, "Measurement"},     {6, "Trend"},            {7, "Daily Data"},     {8, "Import"},
    {9, "Export"},          {10, "Memory Download"}, {11, "Comms Stats"},   {13, "Battery Types"},
    {14, "Site Config"},    {15, "Alarm Notification"},
};

const TVeltoActionEntry *FindAction(std::string_view name)
{
    // The match is exact and case-sensitive. The pointer refers into the constant table, so it
    // stays valid and nobody has to free it.
    const auto found = std::ranges::find(Actions, name, &TVeltoActionEntry::Name);
    return found == std::end(Actions) ? nullptr : found;
}

} // namespace

std::span<const TVeltoActionEntry> VeltoActionTable()
{
    // The span only views the static array; no entries are copied.
    return Actions;
}

int EncodeVeltoActionCode(const TVeltoAction &action)
{
    const TVeltoActionEntry *entry = FindAction(action.GetName());
    return entry ? entry->Code : 0;
}

std::string DecodeActionName(std::string_view name)
{
    const TVeltoActionEntry *entry = FindAction(name);
    return entry ? std::string(entry->Caption) : std::string();
}

std::string DecodeVeltoActionScreen(const TVeltoAction &action)
{
    // Uses the Section stored in the record, not one worked out from the action's code: Section 10
    // gives "Memory Download" whatever the Name is.
    const auto found = std::ranges::find(SectionCaptions, action.GetSection(),
                                         &std::pair<int, std::string_view>::first);
    return found == std::end(SectionCaptions) ? std::string() : std::string(found->second);
}

std::string DecodeVeltoActionType(const TVeltoAction &action)
{
    return action.GetActionType() == VeltoActionTypeAllow ? "Allow" : "";
}

} // namespace model
