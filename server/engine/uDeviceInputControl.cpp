#include "server/engine/uDeviceInputControl.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInput.h"
#include "model/topology/uStringDetail.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <tuple>
#include <utility>

namespace server {

namespace {

using TRecord = std::shared_ptr<const TDeviceInput>;

// Device levels and the string-voltage device type.
constexpr int StringLevel = 2;
constexpr int MonoblockLevel = 3;
constexpr const char *StringVoltageType = "3";

// A scope-hierarchy id of a controller and the input it points to.
struct TShidLookup {
    int SHID;
    int StringNumber;
    int MonoblockNumber;
    std::string DeviceName;
};

struct TStringDetailEntry {
    int Key;
    int StringNumber;
    std::string StringName;
    int MonoblockCount;
};

// List order within a controller.
bool ListLess(const TDeviceInput *a, const TDeviceInput *b)
{
    return std::make_tuple(a->GetR3300ID(), a->GetMBStringNum(), a->GetMBNum(), a->GetDeviceInputID()) <
           std::make_tuple(b->GetR3300ID(), b->GetMBStringNum(), b->GetMBNum(), b->GetDeviceInputID());
}

// (string << 24) | (controller & 0xFFFFFF), worked out in 64 bits and kept
// as its low 32 (strings above 127 set the sign bit).
// Replaces the list's values with the given ones.
void Refill(TIntegerList &list, const std::vector<int> &values)
{
    list.Clear();
    for (const int value : values)
        list.Add(value);
}

int StringDetailKey(int stringNumber, int monitorId)
{
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(stringNumber)) << 24) |
                              (static_cast<std::uint32_t>(monitorId) & 0xFFFFFFu);
    return static_cast<int>(static_cast<std::uint32_t>(key));
}

int MonoblockCount(int lowest, int highest)
{
    if (lowest > highest)
        return 0;
    return static_cast<int>(std::min<std::int64_t>(std::int64_t{highest} - lowest + 1, INT_MAX));
}

// Fills a new record of the input's own class, still in its first update
// bracket, with the input's values. Field by field in the order of the
// class, so no field is looked up by name: copies are what readers wait for.
void CopyFields(const TDeviceInput &input, TItem &copy)
{
    for (const TItemField &field : input.ItemClass()->Fields())
        field.Set(copy, field.Get(input));
}

// A cached record is the stored row, and so is every copy of it.
std::unique_ptr<TItem> NewCopy(const TDeviceInput &input)
{
    std::unique_ptr<TItem> copy = input.ItemClass()->Create();
    CopyFields(input, *copy);
    copy->EndUpdate();
    copy->ForceState(isPersistent);
    return copy;
}

TRecord CopyOf(const TDeviceInput &input)
{
    return TRecord(static_cast<TDeviceInput *>(NewCopy(input).release()));
}

TDeviceInput *CopyInto(TItems &list, const TDeviceInput &input)
{
    TItem *copy = list.Add(input.ItemClass());
    CopyFields(input, *copy);
    copy->EndUpdate();
    copy->ForceState(isPersistent);
    return static_cast<TDeviceInput *>(copy);
}

bool Contains(const std::vector<int> &sorted, int value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

} // namespace

// The index of one controller with at least one input.
struct TDeviceInputControl::TSiteIndex {
    int MonitorId = 0;
    std::vector<int> StringNumbers;
    std::vector<TStringDetailEntry> StringDetails;
    std::vector<int> BlockRanges;
    // In list order. The inputs are looked up by key in the state they are
    // read from, so an input saved without a rebuild shows its new values.
    std::vector<int> DeviceInputIds;
    // By SHID; inputs sharing one keep their list order.
    std::vector<TShidLookup> SHIDLookups;

    // The controller's inputs, in list order.
    TSiteIndex(int monitorId, const std::vector<const TDeviceInput *> &inputs);
};

TDeviceInputControl::TSiteIndex::TSiteIndex(int monitorId, const std::vector<const TDeviceInput *> &inputs)
    : MonitorId(monitorId)
{
    for (const TDeviceInput *input : inputs) {
        if (input->GetDeviceLevel() == StringLevel &&
            std::find(StringNumbers.begin(), StringNumbers.end(), input->GetMBStringNum()) == StringNumbers.end())
            StringNumbers.push_back(input->GetMBStringNum());
        DeviceInputIds.push_back(input->GetDeviceInputID());
        SHIDLookups.push_back(
            {input->GetScopeHierarchyId(), input->GetMBStringNum(), input->GetMBNum(), input->GetDeviceName()});
    }
    std::stable_sort(SHIDLookups.begin(), SHIDLookups.end(),
                     [](const TShidLookup &a, const TShidLookup &b) { return a.SHID < b.SHID; });

    for (const int stringNumber : StringNumbers) {
        int lowest = INT_MAX;
        int highest = INT_MIN;
        for (const TDeviceInput *input : inputs)
            if (input->GetDeviceLevel() == MonoblockLevel && input->GetMBStringNum() == stringNumber) {
                highest = std::max(highest, input->GetMBNum());
                lowest = std::min(lowest, input->GetMBNum());
            }
        for (const TDeviceInput *input : inputs)
            if (input->GetDeviceType() == StringVoltageType && input->GetMBStringNum() == stringNumber)
                StringDetails.push_back({StringDetailKey(stringNumber, monitorId), stringNumber,
                                         input->GetDeviceName(), MonoblockCount(lowest, highest)});
        BlockRanges.push_back(lowest);
        BlockRanges.push_back(highest);
    }
}

// One whole state of the store; never changed once in place.
struct TDeviceInputControl::TSnapshot {
    // Every cached input, by ascending key.
    std::vector<std::pair<int, TRecord>> ById;
    // Every controller with inputs, by ascending id.
    std::vector<std::shared_ptr<const TSiteIndex>> Sites;
    // Controllers whose inputs changed by a save without rebuild since their
    // index was built, ascending: the next rebuild includes them.
    std::vector<int> StaleSites;

    const TDeviceInput *Find(int id) const
    {
        const auto at = std::lower_bound(ById.begin(), ById.end(), id,
                                         [](const std::pair<int, TRecord> &entry, int key) { return entry.first < key; });
        return at != ById.end() && at->first == id ? at->second.get() : nullptr;
    }

    const TSiteIndex *Site(int monitorId) const
    {
        const auto at = std::lower_bound(
            Sites.begin(), Sites.end(), monitorId,
            [](const std::shared_ptr<const TSiteIndex> &site, int id) { return site->MonitorId < id; });
        return at != Sites.end() && (*at)->MonitorId == monitorId ? at->get() : nullptr;
    }

    // The indexes of the controllers listed (sorted), or of all of them,
    // built from ById.
    std::vector<std::shared_ptr<const TSiteIndex>> BuildSites(const std::vector<int> *only) const
    {
        std::vector<const TDeviceInput *> inputs;
        for (const auto &[id, record] : ById)
            if (!only || Contains(*only, record->GetR3300ID()))
                inputs.push_back(record.get());
        std::sort(inputs.begin(), inputs.end(), ListLess);
        std::vector<std::shared_ptr<const TSiteIndex>> sites;
        for (auto first = inputs.begin(); first != inputs.end();) {
            const int monitorId = (*first)->GetR3300ID();
            const auto last = std::find_if(first, inputs.end(),
                                           [&](const TDeviceInput *input) { return input->GetR3300ID() != monitorId; });
            sites.push_back(std::make_shared<const TSiteIndex>(monitorId, std::vector<const TDeviceInput *>(first, last)));
            first = last;
        }
        return sites;
    }

    // This state's indexes with those of the touched controllers (sorted)
    // built anew from `next`'s records.
    std::vector<std::shared_ptr<const TSiteIndex>> RebuiltSites(const TSnapshot &next,
                                                                const std::vector<int> &touched) const
    {
        std::vector<std::shared_ptr<const TSiteIndex>> sites;
        for (const auto &site : Sites)
            if (!Contains(touched, site->MonitorId))
                sites.push_back(site);
        for (auto &site : next.BuildSites(&touched))
            sites.push_back(std::move(site));
        std::sort(sites.begin(), sites.end(), [](const auto &a, const auto &b) { return a->MonitorId < b->MonitorId; });
        return sites;
    }

    // This state with the records in place of the cached ones of the same
    // key (the later of two with one key wins); the indexes of the
    // controllers concerned are rebuilt, or left for later.
    std::shared_ptr<const TSnapshot> With(std::vector<TRecord> records, bool rebuild) const
    {
        std::stable_sort(records.begin(), records.end(), [](const TRecord &a, const TRecord &b) {
            return a->GetDeviceInputID() < b->GetDeviceInputID();
        });
        auto next = std::make_shared<TSnapshot>();
        std::vector<int> touched = StaleSites;
        next->ById.reserve(ById.size() + records.size());
        auto cached = ById.begin();
        for (auto record = records.begin(); record != records.end(); ++record) {
            const int id = (*record)->GetDeviceInputID();
            if (std::next(record) != records.end() && (*std::next(record))->GetDeviceInputID() == id)
                continue;
            for (; cached != ById.end() && cached->first < id; ++cached)
                next->ById.push_back(*cached);
            if (cached != ById.end() && cached->first == id) {
                touched.push_back(cached->second->GetR3300ID());
                ++cached;
            }
            next->ById.emplace_back(id, *record);
            touched.push_back((*record)->GetR3300ID());
        }
        next->ById.insert(next->ById.end(), cached, ById.end());
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());

        if (!rebuild) {
            next->Sites = Sites;
            next->StaleSites = std::move(touched);
            return next;
        }
        next->Sites = RebuiltSites(*next, touched);
        return next;
    }

    // This state with the controller's inputs replaced by the records (its
    // inputs as stored, by ascending key), and every index that needs it
    // rebuilt: those of the controller, of the controllers a record came
    // from, and the stale ones.
    std::shared_ptr<const TSnapshot> WithSite(int monitorId, const std::vector<TRecord> &records) const
    {
        auto next = std::make_shared<TSnapshot>();
        std::vector<int> touched = StaleSites;
        touched.push_back(monitorId);
        next->ById.reserve(ById.size() + records.size());
        auto record = records.begin();
        for (const auto &entry : ById) {
            for (; record != records.end() && (*record)->GetDeviceInputID() < entry.first; ++record)
                next->ById.emplace_back((*record)->GetDeviceInputID(), *record);
            if (entry.second->GetR3300ID() == monitorId)
                continue;
            if (record != records.end() && (*record)->GetDeviceInputID() == entry.first) {
                touched.push_back(entry.second->GetR3300ID());
                continue;
            }
            next->ById.push_back(entry);
        }
        for (; record != records.end(); ++record)
            next->ById.emplace_back((*record)->GetDeviceInputID(), *record);
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());

        next->Sites = RebuiltSites(*next, touched);
        return next;
    }
};

TDeviceInputControl::TDeviceInputControl(const TServerServices &services) : FServices(services)
{
    Reload();
}

TDeviceInputControl::~TDeviceInputControl() = default;

std::shared_ptr<const TDeviceInputControl::TSnapshot> TDeviceInputControl::Snapshot() const
{
    std::lock_guard guard(FSnapshotCS);
    return FSnapshot;
}

void TDeviceInputControl::Publish(std::shared_ptr<const TSnapshot> snapshot)
{
    {
        std::lock_guard guard(FSnapshotCS);
        FSnapshot.swap(snapshot);
    }
    // The state replaced goes here, outside the lock, unless a reader still
    // holds it.
}

void TDeviceInputControl::Reload()
{
    std::lock_guard writer(FCS);
    TDeviceInputs loaded;
    {
        // Reloads are rare: the connection is made for this one and let go,
        // so that one lost in between never fails the next.
        TAltOODB altOODB(FServices);
        altOODB.GetAllDeviceInputs(loaded);
    }
    auto next = std::make_shared<TSnapshot>();
    next->ById.reserve(static_cast<std::size_t>(loaded.Count()));
    while (!loaded.IsEmpty()) {
        std::unique_ptr<TItem> record = loaded.Extract(loaded.GetItem(loaded.Count() - 1));
        const int id = record->GetPrimaryKey();
        next->ById.emplace_back(id, TRecord(static_cast<TDeviceInput *>(record.release())));
    }
    std::sort(next->ById.begin(), next->ById.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    next->Sites = next->BuildSites(nullptr);
    Publish(std::move(next));
}

void TDeviceInputControl::ReloadR3300(int monitorId)
{
    std::lock_guard writer(FCS);
    TDeviceInputs loaded;
    {
        TAltOODB altOODB(FServices);
        altOODB.GetAllDeviceInputsForR3300(monitorId, loaded);
    }
    std::vector<TRecord> records;
    records.reserve(static_cast<std::size_t>(loaded.Count()));
    while (!loaded.IsEmpty()) {
        std::unique_ptr<TItem> record = loaded.Extract(loaded.GetItem(loaded.Count() - 1));
        records.emplace_back(static_cast<TDeviceInput *>(record.release()));
    }
    std::sort(records.begin(), records.end(),
              [](const TRecord &a, const TRecord &b) { return a->GetDeviceInputID() < b->GetDeviceInputID(); });
    Publish(Snapshot()->WithSite(monitorId, records));
}

// ---- reads ----

TDeviceInput *TDeviceInputControl::GetDeviceInputById(int id, TItems &list) const
{
    const auto state = Snapshot();
    const TDeviceInput *input = state->Find(id);
    if (!input)
        return nullptr;
    TListUpdate update(list);
    return CopyInto(list, *input);
}

std::unique_ptr<TDeviceInput> TDeviceInputControl::GetDeviceInputById(int id) const
{
    const auto state = Snapshot();
    const TDeviceInput *input = state->Find(id);
    if (!input)
        return nullptr;
    return std::unique_ptr<TDeviceInput>(static_cast<TDeviceInput *>(NewCopy(*input).release()));
}

void TDeviceInputControl::GetDeviceInputsById(const TIntegerList &ids, TItems &list) const
{
    const auto state = Snapshot();
    TListUpdate update(list);
    for (int i = 0; i < ids.Count(); ++i)
        if (const TDeviceInput *input = state->Find(ids.Get(i)))
            CopyInto(list, *input);
}

void TDeviceInputControl::GetDeviceInputIDsForR3300(int monitorId, TIntegerList &ids) const
{
    const auto state = Snapshot();
    const TSiteIndex *site = state->Site(monitorId);
    if (!site)
        return;
    Refill(ids, site->DeviceInputIds);
}

void TDeviceInputControl::GetDeviceInputsForR3300(int monitorId, TItems &list) const
{
    GetDeviceInputsForMBString(monitorId, -2, list);
}

void TDeviceInputControl::GetDeviceInputsForMBString(int monitorId, int stringNumber, TItems &list) const
{
    CopySiteInputs(monitorId, list,
                   [&](const TDeviceInput &input) { return stringNumber == -2 || input.GetMBStringNum() == stringNumber; });
}

void TDeviceInputControl::GetDeviceInputsForMBStrings(int monitorId, const TIntegerList &stringNumbers,
                                                      TItems &list) const
{
    CopySiteInputs(monitorId, list,
                   [&](const TDeviceInput &input) { return stringNumbers.IndexOf(input.GetMBStringNum()) >= 0; });
}

void TDeviceInputControl::CopySiteInputs(int monitorId, TItems &list,
                                         const std::function<bool(const TDeviceInput &)> &wanted) const
{
    const auto state = Snapshot();
    const TSiteIndex *site = state->Site(monitorId);
    if (!site)
        return;
    TListUpdate update(list);
    for (const int id : site->DeviceInputIds) {
        const TDeviceInput &input = *state->Find(id);
        if (wanted(input))
            CopyInto(list, input);
    }
}

void TDeviceInputControl::GetDeviceInputsForMBStringTypes(int monitorId, int stringNumber,
                                                          const std::vector<int> &deviceTypes, TItems &list) const
{
    const auto state = Snapshot();
    const TSiteIndex *site = state->Site(monitorId);
    if (!site)
        return;
    TListUpdate update(list);
    for (const int id : site->DeviceInputIds) {
        const TDeviceInput &input = *state->Find(id);
        int deviceType = 0;
        if ((stringNumber == -2 || input.GetMBStringNum() == stringNumber) &&
            TryStrToInt(input.GetDeviceType(), deviceType) &&
            std::find(deviceTypes.begin(), deviceTypes.end(), deviceType) != deviceTypes.end())
            CopyInto(list, input);
    }
}

void TDeviceInputControl::GetStringDetails(int monitorId, TStringDetails &details) const
{
    const auto state = Snapshot();
    TListUpdate update(details);
    for (const auto &site : state->Sites) {
        if (monitorId != -2 && site->MonitorId != monitorId)
            continue;
        for (const TStringDetailEntry &entry : site->StringDetails) {
            TStringDetail *detail = details.Add();
            detail->SetStringDetailID(entry.Key);
            detail->SetMonitorId(site->MonitorId);
            detail->SetStringNumber(entry.StringNumber);
            detail->SetStringName(entry.StringName);
            detail->SetMonoblockCount(entry.MonoblockCount);
            detail->EndUpdate();
        }
    }
}

void TDeviceInputControl::GetStringsAndMonoblockForSite(int monitorId, TIntegerList &stringNumbers,
                                                        TIntegerList &blockRanges) const
{
    const auto state = Snapshot();
    const TSiteIndex *site = state->Site(monitorId);
    if (!site)
        return;
    Refill(stringNumbers, site->StringNumbers);
    Refill(blockRanges, site->BlockRanges);
}

void TDeviceInputControl::GetShidDetails(int monitorId, int shid, int &stringNumber, int &monoblockNumber,
                                         std::string &deviceName) const
{
    stringNumber = -1;
    monoblockNumber = -1;
    deviceName.clear();
    const auto state = Snapshot();
    const TSiteIndex *site = state->Site(monitorId);
    if (!site)
        return;
    const auto at = std::lower_bound(site->SHIDLookups.begin(), site->SHIDLookups.end(), shid,
                                     [](const TShidLookup &lookup, int id) { return lookup.SHID < id; });
    if (at == site->SHIDLookups.end() || at->SHID != shid)
        return;
    stringNumber = at->StringNumber;
    monoblockNumber = at->MonoblockNumber;
    deviceName = at->DeviceName;
}

// ---- saves ----

void TDeviceInputControl::SaveDeviceInput(TVeltoServerOODB &oodb, TDeviceInput &input, bool rebuild)
{
    std::lock_guard writer(FCS);
    TOODBTransaction transaction(oodb);
    oodb.SaveDeviceInput(input);
    PublishAfterCommit(oodb, {CopyOf(input)}, rebuild);
}

void TDeviceInputControl::SaveDeviceInputs(TVeltoServerOODB &oodb, TDeviceInputs &inputs)
{
    std::lock_guard writer(FCS);
    const auto state = Snapshot();
    TOODBTransaction transaction(oodb);
    std::vector<TRecord> copies;
    for (TDeviceInput *input : inputs.Records())
        if (DeviceInputHasChanged(input, state->Find(input->GetPrimaryKey()))) {
            oodb.SaveDeviceInput(*input);
            copies.push_back(CopyOf(*input));
        }
    if (!copies.empty())
        PublishAfterCommit(oodb, std::move(copies), true);
}

// Saves of other threads may publish between this save and its commit: the
// copies go onto the state current when the commit comes. Without a
// transaction of the caller's, the commit comes as the save's own guard
// closes, while this thread still holds FCS, which it takes again.
void TDeviceInputControl::PublishAfterCommit(TVeltoServerOODB &oodb, std::vector<TRecord> copies, bool rebuild)
{
    oodb.AfterCommit([this, copies = std::move(copies), rebuild] {
        std::lock_guard writer(FCS);
        Publish(Snapshot()->With(copies, rebuild));
    });
}

bool TDeviceInputControl::DeviceInputHasChanged(const TItem *newInput, const TItem *cached)
{
    if (!newInput || !cached || newInput->ItemClass() != cached->ItemClass())
        return true;
    for (const TItemField &field : newInput->ItemClass()->Fields())
        if (!(field.Get(*newInput) == field.Get(*cached)))
            return true;
    return false;
}

} // namespace server
