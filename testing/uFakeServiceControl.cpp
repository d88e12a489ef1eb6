/*
 * Keeps a table of units in memory and answers service requests from it. Tests shape the answers
 * beforehand; the request methods record what was asked and then consult the table. Changes to a
 * unit pass through Refusal first, and only an accepted start or stop alters its state. The public
 * methods here take FLock for their whole body, so a request and its record are one step to other
 * threads.
 */
#include "testing/uFakeServiceControl.h"

#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

using platform::TServiceCommandResult;
using platform::TUnitState;

TFakeServiceControl::TFakeServiceControl(TUnknownUnit unknown) : FUnknown(unknown) {}

void TFakeServiceControl::SetUnit(const std::string &unit, TUnitState state)
{
    const std::lock_guard lock(FLock);
    FUnits[unit] = std::move(state);
}

void TFakeServiceControl::AddService(const std::string &unit, bool running)
{
    SetUnit(unit, TUnitState{"loaded", running ? "active" : "inactive", "running"});
}

void TFakeServiceControl::RemoveUnit(const std::string &unit)
{
    const std::lock_guard lock(FLock);
    FUnits.erase(unit);
}

// Affects queries only: start, stop and the other changes still refuse a unit that is not in
// FUnits.
void TFakeServiceControl::AnswerEveryUnit(TUnitState state)
{
    const std::lock_guard lock(FLock);
    FEveryUnit = std::move(state);
}

void TFakeServiceControl::NeverStops(const std::string &unit)
{
    const std::lock_guard lock(FLock);
    // Kept by name apart from the unit's states, so it survives RemoveUnit and a later SetUnit.
    FNeverStops.insert(unit);
}

void TFakeServiceControl::StaysPaused(const std::string &unit)
{
    const std::lock_guard lock(FLock);
    FStaysPaused.insert(unit);
    FUnits[unit] = TUnitState{"loaded", "active", "frozen"};
}

void TFakeServiceControl::RefuseChanges(std::string refusal)
{
    const std::lock_guard lock(FLock);
    // Checked by unit changes and by daemon-reload; queries and lists go on as before.
    FRefusal = std::move(refusal);
}

void TFakeServiceControl::FailList(std::string failure)
{
    const std::lock_guard lock(FLock);
    FListFailure = std::move(failure);
}

// Looks at the table alone: the answer set for every unit is ignored and nothing is recorded.
std::optional<TUnitState> TFakeServiceControl::State(const std::string &unit) const
{
    const std::lock_guard lock(FLock);
    const auto found = FUnits.find(unit);
    return found == FUnits.end() ? std::nullopt : std::optional<TUnitState>(found->second);
}

std::vector<std::string> TFakeServiceControl::Queried() const
{
    const std::lock_guard lock(FLock);
    return FQueried;
}

std::vector<std::string> TFakeServiceControl::Calls() const
{
    const std::lock_guard lock(FLock);
    return FCalls;
}

void TFakeServiceControl::ClearRecord()
{
    const std::lock_guard lock(FLock);
    FQueried.clear();
    FCalls.clear();
}

std::optional<TUnitState> TFakeServiceControl::QueryUnit(const std::string &unit)
{
    const std::lock_guard lock(FLock);
    FQueried.push_back(unit);
    // The unit's own states win, then the answer for every unit, and only then the choice made at
    // construction. An empty optional means the manager could not be asked, unlike the "not-found"
    // states, which are an answer.
    if (const auto found = FUnits.find(unit); found != FUnits.end())
        return found->second;
    if (FEveryUnit)
        return FEveryUnit;
    if (FUnknown == TUnknownUnit::Unreachable)
        return std::nullopt;
    return TUnitState{"not-found", "inactive", ""};
}

TServiceCommandResult TFakeServiceControl::ListUnits(std::vector<std::string> &units)
{
    const std::lock_guard lock(FLock);
    FCalls.emplace_back("list");
    if (!FListFailure.empty())
        return TServiceCommandResult::Refused(FListFailure);
    // Names are appended in the map's sorted order, and what the caller's vector already held
    // stays.
    for (const auto &[unit, state] : FUnits)
        if (state.LoadState == "loaded")
            units.push_back(unit);
    return {};
}

// Call with FLock held: the mutex is not recursive, so locking here again would deadlock. An empty
// result means the change may go on.
std::optional<TServiceCommandResult> TFakeServiceControl::Refusal(const std::string &verb, const std::string &unit)
{
    // Recorded before the checks, so refused requests show up in Calls as well.
    FCalls.push_back(verb + " " + unit);
    if (!FRefusal.empty())
        return TServiceCommandResult::Refused(FRefusal);
    const auto found = FUnits.find(unit);
    if (found == FUnits.end() || found->second.LoadState != "loaded")
        return TServiceCommandResult::Refused("Failed to " + verb + " " + unit + ": Unit " + unit + " not found.");
    return std::nullopt;
}

TServiceCommandResult TFakeServiceControl::Start(const std::string &unit)
{
    const std::lock_guard lock(FLock);
    if (auto refused = Refusal("start", unit))
        return *refused;
    // A paused unit still answers success, but its states stay unchanged. Otherwise the entry
    // exists, since Refusal has found it.
    if (!FStaysPaused.contains(unit))
        FUnits[unit].ActiveState = "active";
    return {};
}

TServiceCommandResult TFakeServiceControl::Stop(const std::string &unit)
{
    const std::lock_guard lock(FLock);
    if (auto refused = Refusal("stop", unit))
        return *refused;
    // A unit that never stops goes to "deactivating" and stays there until a start or a test
    // changes it.
    if (!FStaysPaused.contains(unit))
        FUnits[unit].ActiveState = FNeverStops.contains(unit) ? "deactivating" : "inactive";
    return {};
}

TServiceCommandResult TFakeServiceControl::Enable(const std::string &unit)
{
    const std::lock_guard lock(FLock);
    // Enabling is only recorded and checked; no state of the unit changes.
    return Refusal("enable", unit).value_or(TServiceCommandResult{});
}

TServiceCommandResult TFakeServiceControl::Disable(const std::string &unit)
{
    const std::lock_guard lock(FLock);
    return Refusal("disable", unit).value_or(TServiceCommandResult{});
}

TServiceCommandResult TFakeServiceControl::DaemonReload()
{
    const std::lock_guard lock(FLock);
    FCalls.emplace_back("daemon-reload");
    if (!FRefusal.empty())
        return TServiceCommandResult::Refused(FRefusal);
    if (FUnitFolder.empty())
        return {};
    // As systemd: a new file is a stopped unit, a unit whose file went is gone.
    for (auto unit = FFromFolder.begin(); unit != FFromFolder.end();)
        if (!fs::exists(fs::path(FUnitFolder) / *unit)) {
            // Only units that came from a folder are dropped here; those a test added directly
            // need no file. erase returns the next element, so the loop must not step on again.
            FUnits.erase(*unit);
            unit = FFromFolder.erase(unit);
        } else {
            ++unit;
        }
    for (const fs::directory_entry &file : fs::directory_iterator(FUnitFolder)) {
        const std::string unit = file.path().filename().string();
        // A known unit keeps its states: one that was started stays "active" over a reload instead
        // of going back to "inactive".
        if (file.path().extension() == ".service" && !FUnits.contains(unit)) {
            FUnits[unit] = TUnitState{"loaded", "inactive", "running"};
            FFromFolder.insert(unit);
        }
    }
    return {};
}

void TFakeServiceControl::LoadUnitsFrom(std::string folder)
{
    const std::lock_guard lock(FLock);
    // Takes effect at the next daemon-reload, which also drops units of the previous folder that
    // have no file in the new one. With an empty name a reload leaves the units alone.
    FUnitFolder = std::move(folder);
}
