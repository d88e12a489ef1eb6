#pragma once

#include <memory>

#include "server/settings/uServerNamespace.h"

namespace server {

class TServerServices;
class TVeltoServerEngine;

// The reference rows that every start of the server brings up to date
// before anything else uses the database: the event types of the system
// alarm types, the invalid-alarm rules, the string numbers of measurement
// inputs and the site-log failure types; and, on a database without battery
// types, the built-in battery models. Running it again changes nothing it
// made, except where a step's comment says so.
//
// The event types, rules and string numbers are written on the calling
// thread's item access, each step in one transaction that a failure rolls
// back whole; failure types and battery models go through the engine, whose
// operations commit one by one (a run that stopped half-way completes them
// at the next start).
//
// Not thread-safe: one thread makes, runs and frees a script.
class TVeltoDBScript {
public:
    // `services` must outlive the script (its engine's).
    explicit TVeltoDBScript(const TServerServices &services);
    ~TVeltoDBScript();
    TVeltoDBScript(const TVeltoDBScript &) = delete;
    TVeltoDBScript &operator=(const TVeltoDBScript &) = delete;

    // Makes a script, runs RunScripts and frees it.
    static void Execute(const TServerServices &services);

    // Every step below in order; the failure types only unless all exist.
    // The first failing step raises and ends the run.
    void RunScripts();

    // One event type per system alarm type, keyed by its id and described
    // by its name. A stored type keeps its Notify while its description is
    // unchanged and gets Notify on otherwise; AlwaysNotify and every other
    // field are reset each time. Types of any other id are deleted.
    void CreateAlarmEvents();
    // Adds each built-in rule whose id is not stored; stored rules stay as
    // they are.
    void CreateInvalidAlarmCriteria();
    // Gives each measurement input whose MBStringNum is below 1 the string
    // number ("Index") of its connection text. An input whose text holds
    // none is logged and left as it is; the others are filled.
    void FillMBStringNumOnDeviceInputs();
    // Whether exactly as many failure types are stored as there are
    // built-in ones.
    bool BatteryFailureTypesExist();
    // Adds each built-in failure type that no stored one names.
    void CreateBatteryFailureTypes();

    // On a database without battery types, the built-in battery models, in
    // a new engine of its own; withDebugModel (the program's "-debug"
    // switch) adds one more. With any battery type stored it does nothing.
    static void InitialiseBatteryTypes(const TServerServices &services, bool withDebugModel);

private:
    // Constant after construction.
    std::unique_ptr<TVeltoServerEngine> FEngine;
};

} // namespace server
