#pragma once

#include "platform/uCvServiceStatus.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A service manager for tests. It knows the units it was given, each with
// its states; a start makes a unit active and a stop inactive at once,
// unless the unit was told to never stop or to stay paused. Every request is
// recorded, and the manager can be told to refuse every change (as it does
// to a user other than root) or to fail to list its units. Thread-safe.
class TFakeServiceControl : public platform::TServiceControl {
public:
    // What a query for a unit it was not given answers: the manager knows no
    // such unit, or cannot be asked.
    enum class TUnknownUnit { NotFound, Unreachable };

    explicit TFakeServiceControl(TUnknownUnit unknown = TUnknownUnit::NotFound);

    // A unit with its states; SetUnit also replaces the states of a known one.
    void SetUnit(const std::string &unit, platform::TUnitState state);
    // A loaded unit, running or stopped.
    void AddService(const std::string &unit, bool running);
    void RemoveUnit(const std::string &unit);
    // Answers every query for a unit it was not given with these states.
    void AnswerEveryUnit(platform::TUnitState state);
    // A stop leaves the unit stopping for ever.
    void NeverStops(const std::string &unit);
    // The unit is frozen (paused) and neither start nor stop changes it.
    void StaysPaused(const std::string &unit);
    // Each daemon-reload takes the unit files of the folder as systemd does
    // its unit folders: a new file is a stopped unit, and a unit read from
    // a file that is gone is no more.
    void LoadUnitsFrom(std::string folder);
    // Every later change is refused with the text; empty takes changes again.
    void RefuseChanges(std::string refusal);
    // Every later unit list fails with the text; empty lists again.
    void FailList(std::string failure);

    std::optional<platform::TUnitState> State(const std::string &unit) const;
    // The units queried, in order.
    std::vector<std::string> Queried() const;
    // Every request but the queries, in order: "list", "start <unit>",
    // "stop <unit>", "enable <unit>", "disable <unit>", "daemon-reload".
    std::vector<std::string> Calls() const;
    void ClearRecord();

    std::optional<platform::TUnitState> QueryUnit(const std::string &unit) override;
    platform::TServiceCommandResult ListUnits(std::vector<std::string> &units) override;
    platform::TServiceCommandResult Start(const std::string &unit) override;
    platform::TServiceCommandResult Stop(const std::string &unit) override;
    platform::TServiceCommandResult Enable(const std::string &unit) override;
    platform::TServiceCommandResult Disable(const std::string &unit) override;
    platform::TServiceCommandResult DaemonReload() override;

private:
    // Records the change; its refusal when the manager refuses changes or
    // does not know the unit.
    std::optional<platform::TServiceCommandResult> Refusal(const std::string &verb, const std::string &unit);

    const TUnknownUnit FUnknown;
    mutable std::mutex FLock;  // guards everything below
    std::map<std::string, platform::TUnitState> FUnits;
    std::optional<platform::TUnitState> FEveryUnit;
    std::set<std::string> FNeverStops;
    std::set<std::string> FStaysPaused;
    std::string FRefusal;
    std::string FListFailure;
    std::string FUnitFolder;
    std::set<std::string> FFromFolder;
    std::vector<std::string> FQueried;
    std::vector<std::string> FCalls;
};
