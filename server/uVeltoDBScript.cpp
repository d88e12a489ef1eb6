/*
 * Brings the database's reference rows in line with the constant tables and alarm definitions
 * built into the program. RunScripts takes its steps in a fixed order on one engine, which the
 * script holds from construction to destruction. The event types, rules and string numbers are
 * written through a TKroItemAccessLock inside a transaction on that engine's OODB, while the
 * failure types are read and saved through its Catalogue. InitialiseBatteryTypes stands apart: it
 * is static, makes its own engine, and RunScripts does not call it.
 */
#include "server/uVeltoDBScript.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroItemFilter.h"
#include "model/events/uCvEventType.h"
#include "model/events/uCvInvalidAlarmCriteria.h"
#include "model/events/uVeltoAlarmDefinitions.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uFailureType.h"
#include "model/topology/uBatteryType.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"

#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace server {

namespace {

// A rule marking an event type invalid for a pattern of controller, string
// and monoblock numbers.
struct TInvalidAlarmRule {
    int Id;
    int EventTypeId;
    int R3300;
    int StringNumber;
    int MBNumber1;
    int MBNumber2;
};

// A rule is matched to the database by its Id alone, so editing a row here reaches only databases
// that do not hold that Id yet. Id and EventTypeId part from the ninth row on: Id 9 belongs to
// event type 15.
constexpr TInvalidAlarmRule InvalidAlarmRules[] = {
    {1, 1, -1, 0, 0, -1},
    {2, 2, -1, 0, -1, -1},
    {3, 3, -1, 0, -1, -1},
    {4, 4, -1, -1, 0, -1},
    {5, 5, 0, -1, -1, -1},
    {6, 6, -1, 0, -1, -1},
    {7, 7, -1, 0, -1, -1},
    {8, 8, -1, 0, 0, 0},
    {9, 15, -1, 0, 0, -1},
    {10, 16, -1, 0, 0, -1},
    {11, 17, -1, 0, 0, -1},
    {12, 18, -1, 0, 0, 0},
    {13, 19, -1, 0, 0, -1},
};

// The text is the key CreateBatteryFailureTypes looks up, and the number of entries, 26, is what
// BatteryFailureTypesExist compares with. Rewording an entry therefore adds a row instead of
// renaming the stored one.
constexpr std::string_view FailureNames[] = {
    "Cracked case", "Dryout", "Loss of electrolyte", "Loss of active material", "Separator Failure",
    "Valve failure", "Dendrites", "Sediment short", "Passivation", "Swelling", "Internal connection",
    "Contaminated electrolyte", "Low specific gravity", "High specific gravity", "Sulphation", "Strap corrosion",
    "Post seal fault", "Plate growth", "Grid corrosion", "Grid swelling", "Terminal post corrosion",
    "Manufacturer fault", "Equipment Fault", "Miscellaneous", "High ohmic value", "End of life",
};

// Rows are filled by position, and with ten neighbouring doubles two swapped values still compile.
// In the M12V70 row 0.004 is Rio, 0.7 Ric, 70 CapStd and 12.6 Vm.
struct TBuiltInBatteryType {
    std::string_view Manufacturer;
    std::string_view Model;
    double Rio, Ric, CapStd, Vm, Istd, Tcompn, TempStd, Kstd, K1, K2;
};

// The last model is created only for a debugging run.
constexpr TBuiltInBatteryType BuiltInBatteryTypes[] = {
    {"Samsung", "67Ah 8S1P", 0, 0, 67, 3.8, 0, 0, 0, 0, 10, 3},
    {"GNB", "Marathon M12V70", 0.004, 0.7, 70, 12.6, 7.1, 0.01, 25, 0.318, 10, 10},
    {"GNB", "Marathon M12V90", 0.003, 0.7, 90, 12.6, 8.9, 0.01, 25, 0.407, 10, 10},
    {"GNB", "Marathon M12V105", 0.004, 0.7, 99.67, 12.6, 10, 0.01, 20, 0.3529, 10, 10},
    {"Fiamm", "Monolite 12SLA75", 0.004, 0.7, 75, 12.6, 7.34, 0.01, 20, 0.633, 12, 10},
    {"Fiamm", "UMTB12100", 0.0055, 0.7, 100, 12.6, 9.835, 0.01, 20, 0.581, 15, 10},
    {"Fiamm", "Monolite 12SFAT100", 0.0055, 0.7, 100, 12.6, 9.835, 0.01, 20, 0.581, 15, 10},
    {"EnerSys", "SuperSafe 12TE80", 0.004, 0.7, 71.4, 12.6, 10.1, 0.01, 25, 0.2106, 10, 10},
    {"EnerSys", "SuperSafe 12TE100", 0.004, 0.7, 96.5, 12.6, 9.65, 0.01, 25, 0.3547, 10, 10},
    {"EnerSys", "SuperSafe 12TE105", 0.004, 0.7, 96.5, 12.6, 9.65, 0.01, 25, 0.3547, 10, 10},
    {"Haze", "HZB2-400", 0.00036, 0.7, 419.7, 2.1, 17.5, 0.01, 20, 0.2656, 15, 10},
    {"Panasonic", "LC-R123R4PU", 0.006, 0.7, 3.4, 12.6, 0.17, 0.01, 25, 0.3502, 3.75, 10},
};

} // namespace

TVeltoDBScript::TVeltoDBScript(const TServerServices &services)
    : FEngine(std::make_unique<TVeltoServerEngine>(services))
{
}

// Defined here, where TVeltoServerEngine is complete: the header only declares that class, and the
// unique_ptr cannot delete an incomplete type.
TVeltoDBScript::~TVeltoDBScript() = default;

void TVeltoDBScript::Execute(const TServerServices &services)
{
    TVeltoDBScript script(services);
    script.RunScripts();
}

void TVeltoDBScript::RunScripts()
{
    CreateAlarmEvents();
    CreateInvalidAlarmCriteria();
    FillMBStringNumOnDeviceInputs();
    // The check only saves the lookups name by name; the create step skips stored names itself.
    if (!BatteryFailureTypesExist())
        CreateBatteryFailureTypes();
}

void TVeltoDBScript::CreateAlarmEvents()
{
    TOODBTransaction transaction(FEngine->OODB());
    TCvEventTypes stored;
    FEngine->OODB().GetEventTypes(stored);

    const TVeltoAlarmDefinitions definitions;
    TCvEventTypes current;
    for (int i = 0; i < definitions.CountDefinitions(); ++i) {
        const int id = definitions.GetAlarmTypeAtIndex(i);
        const std::string description = definitions.DescribeAlarm(id);
        const TCvEventType *old = stored.GetItemByPrimaryKey(id);
        TCvEventType &type = *current.Add();
        TItemUpdate bracket(type, false);
        type.SetCvEventTypeID(id);
        type.SetDescription(description);
        // The null test has to come first, because old is null for an id that is not stored yet.
        type.SetNotify(old && old->GetDescription() == description ? old->GetNotify() : true);
        type.SetAlwaysNotify(false);
    }

    TKroItemAccessLock access;
    access->PutInstances(current);
    // With 1, 2 and 99 stored and only 1 and 2 defined, 99 alone is destroyed. A refused deletion
    // throws, which also undoes the rows put just above.
    for (TCvEventType *type : stored.Records())
        if (!current.GetItemByPrimaryKey(type->GetCvEventTypeID()) && !access->DestroyInstance(*type))
            throw Exception("Failed to delete TCvEventType=" + std::to_string(type->GetCvEventTypeID()));
}

void TVeltoDBScript::CreateInvalidAlarmCriteria()
{
    TOODBTransaction transaction(FEngine->OODB());
    // Declared after the transaction and so destroyed before it: the item access is let go before
    // the transaction ends.
    TKroItemAccessLock access;
    TCvInvalidAlarmCriterias stored;
    access->GetInstances(stored);
    for (const TInvalidAlarmRule &rule : InvalidAlarmRules) {
        if (stored.GetItemByPrimaryKey(rule.Id))
            continue;
        const auto criteria = TCvInvalidAlarmCriteria::Create();
        criteria->SetCvInvalidAlarmCriteriaID(rule.Id);
        criteria->SetEventTypeID(rule.EventTypeId);
        criteria->SetR3300(rule.R3300);
        criteria->SetStringNumber(rule.StringNumber);
        criteria->SetMBNumber1(rule.MBNumber1);
        criteria->SetMBNumber2(rule.MBNumber2);
        criteria->EndUpdate();
        access->PutInstance(*criteria);
    }
}

void TVeltoDBScript::FillMBStringNumOnDeviceInputs()
{
    TOODBTransaction transaction(FEngine->OODB());
    TKroItemAccessLock access;
    const std::shared_ptr<TKroItemFilter> filter = access->NewFilter();
    // An input that gets a number of 1 or more drops out of this filter at the next start. One
    // skipped below keeps its old value, so it is selected and logged again each time.
    filter->AddFieldDescriptor("MBStringNum", ifLessThan, TVariant(1));
    TIntegerList keys;
    access->GetKeyQuery(keys, &TDeviceInput::StaticClass(), *filter);
    for (int i = 0; i < keys.Count(); ++i) {
        const std::unique_ptr<TDeviceInput> input = access->Get<TDeviceInput>(keys.Get(i));
        // Imported and older inputs may hold a text without a readable
        // string number; one such input must not stop the server's start.
        int stringNumber = 0;
        // Only EDecodeConnectionStr is tolerated here; any other exception leaves the method and
        // takes the inputs already filled back with it. With three keys and an unreadable second
        // text, the first and third are still written.
        try {
            stringNumber = DecodeConnString(input->GetConnectionString());
        } catch (const EDecodeConnectionStr &e) {
            Log("FillMBStringNumOnDeviceInputs: DeviceInputID=" + std::to_string(input->GetDeviceInputID()) +
                    " ConnectionString=\"" + input->GetConnectionString() + "\" holds no string number (" +
                    e.Message() + "); MBStringNum left as it is",
                ltError);
            continue;
        }
        input->SetMBStringNum(stringNumber);
        access->PutInstance(*input);
    }
}

bool TVeltoDBScript::BatteryFailureTypesExist()
{
    TFailureTypes stored;
    FEngine->Catalogue().GetSiteLogFailureTypes(stored);
    // Only the number is compared, not the names. With 27 types stored this is false, and the
    // create step then looks up all 26 names.
    return stored.Count() == static_cast<int>(std::size(FailureNames));
}

void TVeltoDBScript::CreateBatteryFailureTypes()
{
    for (const std::string_view name : FailureNames) {
        if (FEngine->Catalogue().GetSiteLogFailureType(std::string(name)))
            continue;
        const auto failureType = TFailureType::Create();
        failureType->SetFailureName(std::string(name));
        failureType->SetFailureDescription("");
        failureType->SetLogType(ftcNull);
        failureType->EndUpdate();
        // The call only borrows the record; failureType still owns it and frees it at the end of
        // this pass.
        FEngine->Catalogue().SaveSiteLogFailureType(failureType.get());
    }
}

void TVeltoDBScript::InitialiseBatteryTypes(const TServerServices &services, bool withDebugModel)
{
    TVeltoServerEngine engine(services);
    TBatteryTypes stored;
    engine.Catalogue().GetBatteryTypes(stored);
    if (stored.Count() > 0)
        return;
    // The table has 12 entries, so this takes 12 with the debug model and the first 11 without it.
    // The cut goes by position: a new model must be inserted before the last entry.
    const std::span<const TBuiltInBatteryType> models =
        std::span(BuiltInBatteryTypes).first(std::size(BuiltInBatteryTypes) - (withDebugModel ? 0 : 1));
    for (const TBuiltInBatteryType &model : models) {
        std::unique_ptr<TBatteryType> type =
            engine.Catalogue().GetBatteryTypeFromDescription(std::string(model.Manufacturer), std::string(model.Model));
        // A model found under its manufacturer and model name is overwritten with the table's
        // values rather than added twice.
        if (!type) {
            type = TBatteryType::Create();
            type->EndUpdate();
        }
        type->SetManufacturer(std::string(model.Manufacturer));
        type->SetModel(std::string(model.Model));
        type->SetRio(model.Rio);
        type->SetRic(model.Ric);
        type->SetCapStd(model.CapStd);
        type->SetVm(model.Vm);
        type->SetIstd(model.Istd);
        type->SetTcompn(model.Tcompn);
        type->SetTempStd(model.TempStd);
        type->SetKstd(model.Kstd);
        type->SetK1(model.K1);
        type->SetK2(model.K2);
        engine.Catalogue().SaveBatteryType(*type);
    }
}

} // namespace server
