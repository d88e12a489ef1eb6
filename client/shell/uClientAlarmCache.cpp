/*
 * Applies pushed JSON alarm documents to a keyed store of event records and announces the touched
 * keys on the local bus. ProcessJsonEvents parses the text and passes each element to
 * ProcessJsonEvent, which builds a complete temporary event before it looks at the store;
 * PublishKeyLists then sends the gathered keys. FKeyIndex holds bare pointers to records owned by
 * FEventCache, so the two must change together under FEventCacheCS. The queries take the same lock
 * and hand out copies.
 */
#include "client/shell/uClientAlarmCache.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "model/events/uCvEvR3302.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/inputs/uR3302Readings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

using namespace kroshare;
using namespace model;

namespace {

using json = nlohmann::json;

// The positions of an element; the R3302 class adds 23 to 29.
constexpr std::size_t CommonPositions = 23;
constexpr std::size_t R3302Positions = 30;

// A const json array does no bounds check in operator[], so a short element must be caught here to
// become an exception instead of undefined behaviour.
const json &At(const json &element, std::size_t position)
{
    if (position >= element.size())
        throw EConvertError("element has " + std::to_string(element.size()) + " positions, position " +
                            std::to_string(position) + " missing");
    return element[position];
}

std::string Text(const json &element, std::size_t position)
{
    const json &value = At(element, position);
    if (!value.is_string())
        throw EConvertError("position " + std::to_string(position) + " is not a text");
    return value.get<std::string>();
}

int Integer(const json &element, std::size_t position)
{
    const json &value = At(element, position);
    if (!value.is_number_integer())
        throw EConvertError("position " + std::to_string(position) + " is not an integer");
    const auto number = value.get<std::int64_t>();
    // Unsigned values are tested in their own type because the signed read above can wrap:
    // 18446744073709551615 would arrive as -1 and pass the range test below.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max()))
        throw EConvertError("position " + std::to_string(position) + " is out of range");
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        throw EConvertError("position " + std::to_string(position) + " is out of range");
    return static_cast<int>(number);
}

bool Boolean(const json &element, std::size_t position)
{
    const json &value = At(element, position);
    if (!value.is_boolean())
        throw EConvertError("position " + std::to_string(position) + " is not a Boolean");
    return value.get<bool>();
}

// A date-time is the text form of the value: a number as written, a text
// as it stands.
TDateTime DateTime(const json &element, std::size_t position)
{
    const json &value = At(element, position);
    if (value.is_string())
        return TDateTime(R3302StringToDouble(value.get<std::string>()));
    // dump() gives back the text form of the value, so the number 45000.5 goes through the same
    // conversion as the string "45000.5". A null is passed on as the text "null".
    if (value.is_number() || value.is_null())
        return TDateTime(R3302StringToDouble(value.dump()));
    throw EConvertError("position " + std::to_string(position) + " is not a date-time");
}

// Accepts only a text; a bare JSON number is refused by Text. The value is narrowed to single
// precision and widened again, so "2.1" comes back as about 2.0999999, not as the double 2.1.
double Real(const json &element, std::size_t position)
{
    return static_cast<float>(R3302StringToDouble(Text(element, position)));
}

std::unique_ptr<TCvEvent> Copy(const TCvEvent &source)
{
    // Created through the source's own class, so the copy of a TCvEvR3302 is again a TCvEvR3302
    // and a later dynamic_cast on it still works. It also makes the downcast at the end valid.
    std::unique_ptr<TItem> copy = source.ItemClass()->Create();
    {
        TItemUpdate bracket(*copy, false);
        copy->Assign(source);
    }
    return std::unique_ptr<TCvEvent>(static_cast<TCvEvent *>(copy.release()));
}

void Append(TCvEvents &events, const TCvEvent &source)
{
    events.InsertItem(Copy(source));
}

} // namespace

TClientAlarmCache::TClientAlarmCache()
{
    FEventCache.SetKeepPrimaryIndex(false);
}

// Takes no lock itself: the caller must already hold FEventCacheCS, and as std::mutex is not
// recursive, locking here would deadlock. The pointer is good only while that lock is held.
const TCvEvent *TClientAlarmCache::Find(int key) const
{
    const auto found = FKeyIndex.find(key);
    return found == FKeyIndex.end() ? nullptr : found->second;
}

bool TClientAlarmCache::ProcessJsonEvents(std::string_view text)
{
    // Both live outside the try block so that the handler can tell how far the work got. A count
    // of 0 there means the failure came before any element was tried.
    std::size_t position = 0;
    std::size_t count = 0;
    try {
        // Tested before parsing, so an oversized text never costs the memory of a parsed tree.
        if (text.size() > MaxDocumentBytes)
            throw EConvertError("document of " + std::to_string(text.size()) + " bytes exceeds " +
                                std::to_string(MaxDocumentBytes));
        json document;
        try {
            document = json::parse(text);
        } catch (const json::exception &e) {
            throw EConvertError(std::string("not JSON: ") + e.what());
        }
        // The order matters: contains() guards the lookup, since operator[] on a non-const object
        // would insert a null for a missing name.
        if (!document.is_object() || !document.contains("alarms") || !document["alarms"].is_array())
            throw EConvertError("no \"alarms\" array");
        const json &alarms = document["alarms"];
        if (alarms.size() > MaxDocumentElements)
            throw EConvertError(std::to_string(alarms.size()) + " elements exceed " +
                                std::to_string(MaxDocumentElements));
        count = alarms.size();
        for (; position < count; ++position) {
            // Locked anew for each element, so queries can get in between two elements and may see
            // a document half applied. An exception releases the lock on its way out.
            std::lock_guard guard(FEventCacheCS);
            ProcessJsonEvent(alarms[position]);
        }
    } catch (const std::exception &e) {
        // The keys gathered so far wait for the next complete document.
        if (count == 0)
            KroLog(std::string("Alarm document dropped: ") + e.what(), kltError);
        else
            KroLog("Alarm document dropped at element " + std::to_string(position + 1) + " of " +
                       std::to_string(count) + ": " + e.what(),
                   kltError);
        return false;
    }
    // Reached for an empty "alarms" array too, which then sends any keys still waiting from an
    // earlier document that failed.
    PublishKeyLists();
    return true;
}

// The caller holds FEventCacheCS. Every field is read and checked before the store is touched, so
// an element that raises leaves records, index and key lists as they were.
void TClientAlarmCache::ProcessJsonEvent(const json &element)
{
    if (!element.is_array())
        throw EConvertError("element is not an array");
    const bool isR3302 = Text(element, 0) == TCvEvR3302::StaticClass().ClassName();
    // These are minimum lengths, and further positions are ignored: 30 positions are fine for a
    // common event, while 25 are too few for an R3302 one.
    if (element.size() < (isR3302 ? R3302Positions : CommonPositions))
        throw EConvertError("element has " + std::to_string(element.size()) + " positions");
    std::unique_ptr<TCvEvent> parsed =
        isR3302 ? std::unique_ptr<TCvEvent>(TCvEvR3302::Create()) : std::unique_ptr<TCvEvent>(TCvEvent::Create());
    {
        TItemUpdate bracket(*parsed, false);
        const int action = Integer(element, 1);
        TCvEvent &e = *parsed;
        e.SetEventID(Integer(element, 2));
        e.SetR3300ID(Integer(element, 3));
        e.SetMonitorType(Integer(element, 4));
        e.SetEventTypeID(Integer(element, 5));
        e.SetEventSource(Integer(element, 6));
        e.SetStringNumber(Integer(element, 7));
        e.SetMonoblockNumber(Integer(element, 8));
        e.SetCurrentEventStateMode(Text(element, 9));
        // Position 10 is not read, so the numbering steps from 9 to 11.
        e.SetEventTime(DateTime(element, 11));
        e.SetLocalTime(DateTime(element, 12));
        e.SetMonitorTime(DateTime(element, 13));
        e.SetPendingStart(DateTime(element, 14));
        e.SetSeverity(Integer(element, 15));
        e.SetEventGroup(Integer(element, 16));
        e.SetStringState(Integer(element, 17));
        e.SetReadingState(Integer(element, 18));
        e.SetVeltoAlarmTypeId(Integer(element, 19));
        e.SetValue(Text(element, 20));
        e.SetReadingLimitLow(Real(element, 21));
        e.SetReadingLimitHigh(Real(element, 22));
        if (isR3302) {
            // The cast is sound because the same isR3302 test chose the class created above.
            auto &r = static_cast<TCvEvR3302 &>(e);
            r.SetAlarmDefinitionId(Integer(element, 23));
            r.SetScopeHierarchyId(Integer(element, 24));
            r.SetTRPAvailable(Boolean(element, 25));
            r.SetTRPHasWarningStartedAt(Boolean(element, 26));
            r.SetTRPWarningStartedAt(DateTime(element, 27));
            r.SetTRPHasSignalStartAt(Boolean(element, 28));
            r.SetTRPSignalStartAt(DateTime(element, 29));
        }
        const int key = e.GetEventID();
        const auto found = FKeyIndex.find(key);
        TCvEvent *cached = found == FKeyIndex.end() ? nullptr : found->second;
        switch (action) {
        case 0:
            // Action 0 both adds and updates. If a key comes twice in one document, the first
            // element raises it and the second changes it, so it ends up on both lists.
            if (!cached) {
                // Whole before it joins the cache, so the list and the index agree.
                auto *added = static_cast<TCvEvent *>(FEventCache.InsertItem(Copy(*parsed)));
                FKeyIndex.emplace(key, added);
                FEventCacheRaisedIds.Add(key);
            } else {
                // Overwritten in place, so the pointer kept in FKeyIndex stays valid.
                cached->Assign(*parsed);
                FEventCacheChangedIds.Add(key);
            }
            break;
        case 1:
        case 2:
            // A removal for a key that is not cached is passed over and announces nothing.
            if (cached) {
                (action == 1 ? FEventCacheLoweredIds : FEventCacheOrphanedIds).Add(key);
                // The index entry goes together with its record, or Find would return a dangling
                // pointer. `cached` was copied out of the entry earlier and so is still usable
                // after the erase.
                FKeyIndex.erase(found);
                FEventCache.Remove(cached);
            }
            break;
        default:
            // An unknown action changes nothing, though its element has still been checked in
            // full.
            break;
        }
    }
}

void TClientAlarmCache::PublishKeyLists()
{
    // Keys is a reference, so clearing it through the const loop variable empties the member list
    // itself.
    struct TList {
        const char *Message;
        TIntegerList &Keys;
    };
    // Taken under the lock, sent after it.
    std::vector<std::pair<const char *, std::string>> messages;
    {
        std::lock_guard guard(FEventCacheCS);
        for (const TList &list : {TList{ClientAlarmsRaisedMessage, FEventCacheRaisedIds},
                                  TList{ClientAlarmsLoweredMessage, FEventCacheLoweredIds},
                                  TList{ClientAlarmsOrphanedMessage, FEventCacheOrphanedIds},
                                  TList{ClientAlarmsChangedMessage, FEventCacheChangedIds}}) {
            if (list.Keys.Count() == 0)
                continue;
            messages.emplace_back(list.Message, list.Keys.GetCommaDelimited());
            // Emptied under the same lock that copied the keys, so a key is sent once and one
            // added afterwards waits for the next publication.
            list.Keys.Clear();
        }
    }
    // The texts are a snapshot. A key raised and then lowered in one document is in both messages,
    // and by the time the first is handled its record is already gone.
    for (const auto &[name, keys] : messages)
        TCVLocalMessage::SendMessage(name, keys);
}

void TClientAlarmCache::GetAllEvents(TCvEvents &events) const
{
    std::lock_guard guard(FEventCacheCS);
    events.Clear();
    for (const auto &record : FEventCache)
        Append(events, static_cast<const TCvEvent &>(*record));
}

void TClientAlarmCache::GetEvents(const TIntegerList &keys, TCvEvents &events) const
{
    std::lock_guard guard(FEventCacheCS);
    // Keys without a record are skipped, so the caller may get fewer events than keys and must not
    // pair them by position.
    for (int i = 0; i < keys.Count(); ++i)
        if (const auto *cached = Find(keys.Get(i)))
            Append(events, *cached);
}

void TClientAlarmCache::GetEvent(int key, std::unique_ptr<TCvEvent> &event) const
{
    std::lock_guard guard(FEventCacheCS);
    const TCvEvent *cached = Find(key);
    if (!cached)
        return;
    // Created as the base class instead of through Copy, so an R3302 record loses its own fields
    // here. It is built aside and moved out last, so an exception leaves the caller's event
    // untouched.
    std::unique_ptr<TCvEvent> plain = TCvEvent::Create();
    {
        TItemUpdate bracket(*plain, false);
        plain->Assign(*cached);
    }
    event = std::move(plain);
}

void TClientAlarmCache::GetThermalRunawayEvents(TCvEvents &events) const
{
    std::lock_guard guard(FEventCacheCS);
    for (const auto &record : FEventCache) {
        // Null for a common event, which is therefore left out even if its alarm type is 41.
        const auto *r3302 = dynamic_cast<const TCvEvR3302 *>(record.get());
        if (r3302 && r3302->GetVeltoAlarmTypeId() == ThermalRunawayAlarmTypeId)
            Append(events, *r3302);
    }
}

int TClientAlarmCache::Count() const
{
    std::lock_guard guard(FEventCacheCS);
    return FEventCache.Count();
}
