// Engine operations that bring a controller's stored device inputs in step
// with the controller's own configuration, and the small maintenance
// operations on a controller's inputs.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uIntegerValuePair.h"
#include "KroShare/uKroLog.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uR3300MBString.h"
#include "server/alarms/uR3300DeviceInputs.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uDeviceInputTypes.h"
#include "server/engine/uDeviceInputsUpgrader.h"
#include "server/engine/uMergeDeviceInputs.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerParameters.h"

namespace {

// The monitor types that SynchVeltoToMonitor branches on; MonitorSearch gives its findings the
// same two numbers.
constexpr int R3300Model = 1;
constexpr int R3302Model = 2;
// The device level a string voltage input must have to count as upgraded.
constexpr int StringLevel = 2;
// Stored inputs are listed in this order when they are counted.
constexpr const char *InputOrder = "MBStringNum,MBNum,DeviceType";

TDeviceInputControl &Store()
{
    return TDeviceInputControl::Singleton();
}

} // namespace

// Picks the merge by the controller's monitor type. Both lists of counts come back for comparison,
// whether or not the merge is applied. A type other than the two known ones returns without an
// error and with both lists untouched.
void TVeltoServerEngine::SynchVeltoToMonitor(int r3300Id, bool apply, TIntegerValuePairs &newCounts,
                                             TIntegerValuePairs &storedCounts)
{
    switch (TCvR3300Mgr::Singleton().GetMonitorType(r3300Id)) {
    case R3300Model:
        SynchVeltoToR3300(r3300Id, apply, newCounts, storedCounts);
        break;
    case R3302Model:
        SynchVeltoToR3302(r3300Id, apply, newCounts, storedCounts);
        break;
    default:
        break;
    }
}

void TVeltoServerEngine::SynchVeltoToR3300(int r3300Id, bool apply, TIntegerValuePairs &newCounts,
                                           TIntegerValuePairs &storedCounts)
{
    std::unique_ptr<TCvR3300> r3300;
    {
        // The block ends the transaction before the controller is asked for its strings, so none
        // is held open while that answer is awaited.
        TOODBTransaction transaction(*FOODB);
        r3300 = FOODB->GetR3300(r3300Id);
    }
    TR3300MBStringList strings;
    TR3300Procedures::GetConfiguredStrings(r3300Id, strings);
    TDeviceInputs controllerInputs;
    // This controller's strings are turned into the inputs they imply, which gives the merge two
    // lists of the same kind.
    CreateDevicesForR3300(*r3300, strings, controllerInputs);
    TDeviceInputs storedInputs;
    GetDeviceInputsForR3300(r3300Id, storedInputs);

    std::vector<std::string> log;
    TDeviceInputs merged;
    TMergeDeviceInputs::MergeR3300DeviceInputs(controllerInputs, storedInputs, log, merged);
    for (const std::string &line : log)
        KroLog(line, kltNormal);
    // The counts are listed in the order in which a type is first met, so this sort settles the
    // order of the pairs in storedCounts. It comes after the merge, which gets the list as it was
    // read.
    storedInputs.SetSortFields(InputOrder);
    storedInputs.Sort();
    CountDeviceInputTypes(storedInputs, storedCounts);
    CountDeviceInputTypes(merged, newCounts);
    for (const std::string &line : log)
        KroLog("[SynchVeltoToR3300]" + line, kltNormal);

    // A preview ends here: the counts are filled in and no input has been saved.
    if (!apply)
        return;
    // Upgraded before the save, so that the inputs are stored in their upgraded form.
    TDeviceInputsUpgrader::UpgradeDeviceInputs(merged, true);
    SaveDeviceInputs(merged);
    // Comes after the save, so that each configured string's download is forced with the new
    // inputs already stored.
    for (const TR3300MBString *string : strings.Records())
        ForceSiteMemoryDownloadForConnectionStrings(r3300Id, string->GetNumber());
}

void TVeltoServerEngine::SynchVeltoToR3302(int r3300Id, bool apply, TIntegerValuePairs &newCounts,
                                           TIntegerValuePairs &storedCounts)
{
    TDeviceInputs storedInputs;
    GetDeviceInputsForR3300(r3300Id, storedInputs);
    TDeviceInputs controllerInputs;
    TR3302Identity identity;
    // The inputs and the identity are wanted here; the two null arguments leave out the other
    // parts of the configuration.
    TR3302Procedures::GetConfiguration(r3300Id, &controllerInputs, nullptr, nullptr, identity);

    // The controller's descriptive fields follow its configuration even in a
    // preview.
    {
        TOODBTransaction transaction(*FOODB);
        const std::unique_ptr<TCvR3300> r3300 = FOODB->GetR3300(r3300Id);
        {
            // The inner block closes the update before the record is saved below.
            TItemUpdate bracket(*r3300);
            r3300->SetSiteName(identity.Sitename);
            r3300->SetSoftwareVersion(identity.SoftwareVersion);
            r3300->SetHardwareVersion(identity.HardwareVersion);
            r3300->SetTimeZone(identity.Timezone);
            // Inverted on purpose: reading status is enabled just for a controller that does not
            // support AlarmWS.
            r3300->SetReadingStatusEnabled(!identity.SupportsAlarmWS);
        }
        SaveR3300Raw(*r3300, true);
    }

    TDeviceInputs merged;
    TMergeDeviceInputs::MergeControllerDeviceInputs(controllerInputs, storedInputs, merged);
    storedInputs.SetSortFields(InputOrder);
    storedInputs.Sort();
    CountDeviceInputTypes(storedInputs, storedCounts);
    CountDeviceInputTypes(merged, newCounts);
    if (apply)
        SaveDeviceInputs(merged);
}

// Adds to the pairs it is given, one pair per type code. Inputs with the codes 3, 5, 3 turn an
// empty list into 3=2 and 5=1. A list that already holds counts goes on from them, so a fresh
// count needs an empty list.
void TVeltoServerEngine::CountDeviceInputTypes(const TDeviceInputs &inputs, TIntegerValuePairs &pairs)
{
    for (const TDeviceInput *input : inputs.Records()) {
        const int code = DeviceTypeCode(*input);
        TIntegerValuePair *pair = nullptr;
        for (TIntegerValuePair *candidate : pairs.Records())
            if (candidate->GetIntegerValuePairID() == code) {
                pair = candidate;
                break;
            }
        // A new pair starts at 0 because the line after this block adds the current input, for new
        // and known codes alike.
        if (!pair) {
            pair = pairs.Add();
            pair->SetIntegerValuePairID(code);
            pair->SetValue(0);
            pair->EndUpdate();
        }
        pair->SetValue(pair->GetValue() + 1);
    }
}

// One string voltage input at another level makes the answer false. A controller without such
// inputs counts as upgraded.
bool TVeltoServerEngine::IsDeviceInputsUpgraded(int r3300Id)
{
    TDeviceInputs stringVoltages;
    GetDeviceInputsForR3300ByType(r3300Id, StringVoltageType, stringVoltages);
    for (const TDeviceInput *input : stringVoltages.Records())
        if (input->GetDeviceLevel() != StringLevel)
            return false;
    return true;
}

void TVeltoServerEngine::UpgradeDeviceInputs(int r3300Id)
{
    TDeviceInputs inputs;
    GetDeviceInputsForR3300(r3300Id, inputs);
    TDeviceInputsUpgrader::UpgradeDeviceInputs(inputs, true);
    SaveDeviceInputs(inputs);
}

// Rebuilds each input's connection string from its string and block number, so a mapping that
// differed from these is overwritten. The changed inputs are saved together at the end.
void TVeltoServerEngine::ResetConnectionStrings(int r3300Id)
{
    TDeviceInputs inputs;
    GetDeviceInputsForR3300(r3300Id, inputs);
    const bool logMapping = ServerParameters().Log.LogMapping.load();
    for (TDeviceInput *input : inputs.Records()) {
        const std::string connection = EncodeMBConnString(input->GetMBStringNum(), input->GetMBNum());
        // Logged before the change, while the input still holds its old string: the line reads
        // id=old>new.
        if (logMapping)
            KroLog("Reset Connection String:" + std::to_string(input->GetDeviceInputID()) + "=" +
                       input->GetConnectionString() + ">" + connection,
                   kltDebug);
        TItemUpdate bracket(*input);
        input->SetConnectionString(connection);
    }
    SaveDeviceInputs(inputs);
}

// Replaces the list's contents with freshly read records of the same ids. The ids are gathered
// first because Clear drops the records they come from; pointers to the old records must not be
// used afterwards.
void TVeltoServerEngine::RefetchDeviceInputs(TDeviceInputs &inputs)
{
    TIntegerList keys;
    for (const TDeviceInput *input : inputs.Records())
        keys.Add(input->GetDeviceInputID());
    inputs.Clear();
    Store().GetDeviceInputsById(keys, inputs);
}
