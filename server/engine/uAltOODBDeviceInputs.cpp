// The direct-SQL read of every device input, or of one controller's, from
// which the device-input store fills itself.

#include "server/engine/uAltOODB.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputAmbientToBlockTemp.h"
#include "model/inputs/uDeviceInputChargePeriod.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputCurrentRipple.h"
#include "model/inputs/uDeviceInputDischargePeriod.h"
#include "model/inputs/uDeviceInputHumidity.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputLithiumCellBalancing.h"
#include "model/inputs/uDeviceInputLithiumDiodeTemperature.h"
#include "model/inputs/uDeviceInputLithiumFuse.h"
#include "model/inputs/uDeviceInputLithiumMCCB.h"
#include "model/inputs/uDeviceInputLithiumModuleSumVoltage.h"
#include "model/inputs/uDeviceInputLithiumModuleTempVariation.h"
#include "model/inputs/uDeviceInputLithiumModuleVoltage.h"
#include "model/inputs/uDeviceInputLithiumModuleVoltageSenseDiff.h"
#include "model/inputs/uDeviceInputLithiumModuleVoltageVariation.h"
#include "model/inputs/uDeviceInputLithiumRackMode.h"
#include "model/inputs/uDeviceInputLithiumStateOfCharge.h"
#include "model/inputs/uDeviceInputLithiumStateOfHealth.h"
#include "model/inputs/uDeviceInputLithiumStringVoltageSenseDiff.h"
#include "model/inputs/uDeviceInputLithiumSumVoltage.h"
#include "model/inputs/uDeviceInputMBAmbientT.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMBPostTempVariation.h"
#include "model/inputs/uDeviceInputMBVoltageRipple.h"
#include "model/inputs/uDeviceInputMedianAmbientTemp.h"
#include "model/inputs/uDeviceInputMedianBlockTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputMonoblockVoltageVariation.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputOhmicRise.h"
#include "model/inputs/uDeviceInputOhmicVariation.h"
#include "model/inputs/uDeviceInputSensorFETTemperature.h"
#include "model/inputs/uDeviceInputStringVoltage.h"

#include <memory>
#include <string>
#include <utility>

namespace server {

namespace {

// The kinds whose own columns the statement reads, in column order after
// the TDeviceInput columns; a kind's own fields are its table's columns
// from "_F31" on.
struct TKindColumns {
    const TItemClassInfo *Kind;
    const char *Table;
};

// DeviceInputsSQL writes the columns in this order and DeviceInputOfRow reads them back in the
// same order, both by walking this array, so an entry may be added or moved here without touching
// either loop. Each table must also stand in KindTables, or its columns could not be selected.
const TKindColumns KindColumns[] = {
    {&TDeviceInputCurrent::StaticClass(), "C_13"},
    {&TDeviceInputStringVoltage::StaticClass(), "C_14"},
    {&TDeviceInputImpedance::StaticClass(), "C_58"},
    {&TDeviceInputOhmicBaseline::StaticClass(), "C_89"},
};

// Counts the fields a kind adds to those of TDeviceInput. A kind with two more answers 2, which
// selects "_F31" and "_F32" of its table.
int OwnFieldCount(const TKindColumns &kind)
{
    return kind.Kind->FieldCount() - TDeviceInput::KroFieldCount;
}

// The tables of the kinds, joined so that every kind's row is reachable.
const char *const KindTables[] = {"C_13", "C_14", "C_15", "C_16", "C_58", "C_64", "C_68", "C_81",
                                  "C_82", "C_83", "C_85", "C_86", "C_87", "C_88", "C_89", "C_90",
                                  "C_91", "C_92", "C_94", "C_95", "C_96", "C_97", "C_98", "C_99"};

// Columns 0 and 1 are the key and the controller's deleted flag; the
// TDeviceInput fields after the key come from columns 2 to 31.
constexpr int FirstBaseColumn = 2;
// C_12_F1 is column 2, so column 4 is C_12_F3.
constexpr int DeviceTypeColumn = 4;

// Every input of every controller not marked deleted, or with
// `oneController` only those of the controller :MONITORID.
std::string DeviceInputsSQL(bool oneController)
{
    // The order of the select list is a contract with DeviceInputOfRow, which reads by position
    // and not by name.
    std::string sql = "SELECT C_12.PKEY,C_29_F1";
    // These thirty columns are fixed here, whereas the reader goes by TDeviceInput::KroFieldCount;
    // the two agree as long as that count is 31, the key and thirty fields.
    for (int i = 1; i <= 30; ++i)
        sql += ",C_12_F" + std::to_string(i);
    for (const TKindColumns &kind : KindColumns) {
        for (int i = 0; i < OwnFieldCount(kind); ++i)
            sql += std::string(",") + kind.Table + "_F" + std::to_string(31 + i);
    }
    // The right join also yields a controller without inputs, as one row whose C_12 columns are
    // NULL; ReadDeviceInputs skips it. The inner join for a single controller yields no such row.
    sql += oneController ? " FROM C_12 JOIN C_29 ON C_29.PKEY=C_12.C_12_F1"
                         : " FROM C_12 RIGHT JOIN C_29 ON C_29.PKEY=C_12.C_12_F1";
    // Left joins keep an input that has no row in some or all of these tables; the columns of a
    // table without its row are NULL.
    for (const char *table : KindTables)
        sql += std::string(" LEFT JOIN ") + table + " ON " + table + ".PKEY=C_12.PKEY";
    sql += " WHERE C_29_F1='N  '";
    if (oneController)
        sql += " AND C_12_F1=:MONITORID";
    return sql;
}

// The record of the current row; NULL columns read as 0 or empty text.
std::unique_ptr<TItem> DeviceInputOfRow(const TFbStatement &query, int deviceType)
{
    // The class comes from the device type alone, not from which joined table has a row. An
    // unlisted number still gives a record, a plain TDeviceInput.
    std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(deviceType)->Create();
    const std::vector<TItemField> &fields = record->ItemClass()->Fields();
    record->SetPrimaryKey(static_cast<int>(query.Column(0).AsInteger()));
    // Field 0 is the key, set above, so the loop starts at 1: field 1 reads column 2 and field 30
    // reads column 31.
    for (int field = 1; field < TDeviceInput::KroFieldCount; ++field)
        fields[static_cast<std::size_t>(field)].Set(*record, query.Column(FirstBaseColumn + field - 1));
    // The first column after the TDeviceInput fields: 2 + 31 - 1 = 32.
    int column = FirstBaseColumn + TDeviceInput::KroFieldCount - 1;
    // Every row carries the columns of all the kinds, so the position moves on past each kind,
    // whether or not it is the record's. If the first kind had two fields of its own, the second
    // would start at column 34. A record whose class is not in KindColumns takes nothing here.
    for (const TKindColumns &kind : KindColumns) {
        if (record->ItemClass() == kind.Kind)
            for (int i = 0; i < OwnFieldCount(kind); ++i)
                fields[static_cast<std::size_t>(TDeviceInput::KroFieldCount + i)].Set(*record, query.Column(column + i));
        column += OwnFieldCount(kind);
    }
    record->EndUpdate();
    // The record is the stored row, not a new one to insert.
    record->ForceState(isPersistent);
    return record;
}

} // namespace

// The answer points to the class's static description, which the caller does not own;
// DeviceInputOfRow compares such pointers to recognise a kind. A kind that has columns of its own
// needs an entry in KindColumns besides its case here, otherwise its records are created with
// those fields left unread.
const TItemClassInfo *TAltOODB::DeviceTypeToItemClass(int deviceType)
{
    switch (deviceType) {
    case 1: return &TDeviceInputMonoblockVoltage::StaticClass();
    case 2: return &TDeviceInputAmbientTemperature::StaticClass();
    case 3: return &TDeviceInputStringVoltage::StaticClass();
    case 4: return &TDeviceInputCurrent::StaticClass();
    case 5: return &TDeviceInputImpedance::StaticClass();
    case 6: return &TDeviceInputMBAmbientT::StaticClass();
    case 7: return &TDeviceInputMBPostTemp::StaticClass();
    case 8: return &TDeviceInputMBVoltageRipple::StaticClass();
    case 10: return &TDeviceInputHumidity::StaticClass();
    case 11: return &TDeviceInputCurrentRipple::StaticClass();
    case 12: return &TDeviceInputOhmicBaseline::StaticClass();
    case 13: return &TDeviceInputOhmicRise::StaticClass();
    case 20: return &TDeviceInputMonoblockVoltageVariation::StaticClass();
    case 21: return &TDeviceInputOhmicVariation::StaticClass();
    case 22: return &TDeviceInputMBPostTempVariation::StaticClass();
    case 24: return &TDeviceInputMedianAmbientTemp::StaticClass();
    case 25: return &TDeviceInputMedianBlockTemp::StaticClass();
    case 26: return &TDeviceInputAmbientToBlockTemp::StaticClass();
    case 50: return &TDeviceInputSensorFETTemperature::StaticClass();
    case 51: return &TDeviceInputDischargePeriod::StaticClass();
    case 52: return &TDeviceInputChargePeriod::StaticClass();
    case 60: return &TDeviceInputLithiumCellBalancing::StaticClass();
    case 61: return &TDeviceInputLithiumSumVoltage::StaticClass();
    case 62: return &TDeviceInputLithiumRackMode::StaticClass();
    case 63: return &TDeviceInputLithiumStateOfCharge::StaticClass();
    case 64: return &TDeviceInputLithiumStateOfHealth::StaticClass();
    case 65: return &TDeviceInputLithiumDiodeTemperature::StaticClass();
    case 66: return &TDeviceInputLithiumMCCB::StaticClass();
    case 67: return &TDeviceInputLithiumFuse::StaticClass();
    case 68: return &TDeviceInputLithiumModuleVoltage::StaticClass();
    case 69: return &TDeviceInputLithiumStringVoltageSenseDiff::StaticClass();
    case 70: return &TDeviceInputLithiumModuleVoltageSenseDiff::StaticClass();
    case 71: return &TDeviceInputLithiumModuleVoltageVariation::StaticClass();
    case 72: return &TDeviceInputLithiumModuleTempVariation::StaticClass();
    case 73: return &TDeviceInputLithiumModuleSumVoltage::StaticClass();
    default: return &TDeviceInput::StaticClass();
    }
}

namespace {

// Appends the rows of the open query, as GetAllDeviceInputs describes.
void ReadDeviceInputs(TFbStatement &query, TFbTransaction &transaction, TDeviceInputs &inputs)
{
    {
        // The inner block ends the list update before the query is closed and the transaction
        // committed. If reading a row throws, the Commit below is not reached.
        TListUpdate update(inputs);
        for (bool row = query.Open(transaction); row; row = query.Next()) {
            const TVariant key = query.Column(0);
            if (key.IsEmpty())
                continue; // a controller without inputs
            const std::string deviceType = query.Column(DeviceTypeColumn).AsString();
            // The device type is stored as text. "4" becomes a TDeviceInputCurrent, "9" is a
            // number without a case and becomes a TDeviceInput, and "A" is logged and skipped
            // while the remaining rows are still read.
            int type = 0;
            if (!TryStrToInt(deviceType, type)) {
                KroLog("GetAllDeviceInputs: device input " + key.AsString() + " left out: its device type '" +
                           deviceType + "' is no number",
                       kltError);
                continue;
            }
            // The record is handed over to the list through its unique_ptr; nothing here keeps a
            // reference to it.
            inputs.InsertItem(DeviceInputOfRow(query, type));
        }
    }
    query.Close();
    transaction.Commit();
}

} // namespace

void TAltOODB::GetAllDeviceInputs(TDeviceInputs &inputs)
{
    // The transaction must exist first because the statement is prepared on it; being declared
    // first, it is also destroyed last.
    TFbTransaction transaction = BeginTransaction();
    TFbStatement query(transaction, DeviceInputsSQL(false));
    ReadDeviceInputs(query, transaction, inputs);
}

void TAltOODB::GetAllDeviceInputsForR3300(int monitorId, TDeviceInputs &inputs)
{
    TFbTransaction transaction = BeginTransaction();
    TFbStatement query(transaction, DeviceInputsSQL(true));
    // The marker :MONITORID exists only in the text built with true, and its value must be bound
    // before ReadDeviceInputs opens the query.
    query.SetParam("MONITORID", monitorId);
    ReadDeviceInputs(query, transaction, inputs);
}

} // namespace server
