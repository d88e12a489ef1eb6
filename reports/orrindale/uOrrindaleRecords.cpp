/*
 * Works out, for one string at a time, which monoblocks are in alarm and what the string's
 * averages are. The absolute analysis copies the string's records and leaves the caller's list
 * alone; the change analysis borrows the caller's records, writes percentages into them and hands
 * them back. Both fill their alarm list before the summary, which takes its alarm count from that
 * list. The record classes have to be registered before either analysis makes a record.
 */
#include "reports/orrindale/uOrrindaleRecords.h"

#include "KroShare/uKroFrameworkClasses.h"
#include "model/measurements/uMBImpedance.h"
#include "model/measurements/uMBImpedanceDelta.h"
#include "model/topology/uStringDetail.h"
#include "model/uModelClasses.h"
#include "model/rules/uItemUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/uServerClasses.h"

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

// The key name given for each record is the first field of its list in the header, so renaming
// that field means changing the string here too.
KRO_ITEM_IMPLEMENTATION(TMBAlarm, TMBAlarm_RulesBase, "MBAlarm", "MBAlarmID", 0, TMBAlarm_FIELDS)
KRO_ITEM_IMPLEMENTATION(TMBAlarmDelta, TMBAlarmDelta_RulesBase, "MBAlarmDelta", "MBAlarmDeltaID", 0,
                        TMBAlarmDelta_FIELDS)
KRO_ITEM_IMPLEMENTATION(TStringSummary, TStringSummary_RulesBase, "StringSummary", "StringSummaryID", 0,
                        TStringSummary_FIELDS)
KRO_ITEM_IMPLEMENTATION(TStringSummaryDelta, TStringSummaryDelta_RulesBase, "StringSummaryDelta",
                        "StringSummaryDeltaID", 0, TStringSummaryDelta_FIELDS)

namespace {

// Marks a figure that could not be worked out; the same number as an unset limit in TLimits.
constexpr double NoValue = -1000000;

} // namespace

void TStringImpedanceData::Analyse(int stringNumber, const TMBImpedances &impedances)
{
    // Alarms of an earlier call go first, so that a repeated call does not add to them.
    FMBsInAlarm.Clear();
    TMBImpedances working;
    for (const TMBImpedance *impedance : impedances.Records())
        if (impedance->GetStringNum() == stringNumber)
        {
            TMBImpedance &copy = *working.Add();
            copy.Assign(*impedance);
            copy.EndUpdate();
        }

    // The latest value's pass comes last, so that after removing duplicates
    // (the later row stays) each monoblock's alarm carries its latest value
    // if that is outside, else its maximum, else its minimum.
    for (const char *field : {"MinImpedance", "MaxImpedance", "DateImpedance"}) {
        // With limits 200 and 300, a minimum of 180, a maximum of 320 and a latest value of 250,
        // the first pass files 180, the second 320 and the third nothing; the alarm kept is 320.
        TMBImpedances outside;
        ItemsOutSideLimits(outside, working, field, "LowLimitImpedance", "HighLimitImpedance", 0, 0);
        for (const TMBImpedance *impedance : outside.Records()) {
            TMBAlarm *alarm = FMBsInAlarm.Add();
            alarm->SetStringNum(impedance->GetStringNum());
            alarm->SetMBNum(impedance->GetMBNum());
            alarm->SetBaseImpedance(impedance->GetBaseImpedance());
            alarm->SetImpedance(static_cast<float>(impedance->GetFieldByName(field).AsDouble()));
            alarm->SetHighLimitImpedance(impedance->GetHighLimitImpedance());
            alarm->SetLowLimitImpedance(impedance->GetLowLimitImpedance());
            alarm->EndUpdate();
        }
    }
    // The monoblock number is enough as the key because every row here is of the same string.
    RemoveDuplicateItems(FMBsInAlarm, {"MBNum"});

    TStringSummary &summary = *FStringSummary;
    summary.SetStringNum(stringNumber);
    summary.SetDateAvgImpedance(static_cast<float>(AverageOfItems(working, "DateImpedance", 0, 0)));
    summary.SetDateAvgTemperature(static_cast<float>(AverageOfItems(working, "DateTemperature", 0, 0)));
    summary.SetDateAvgVoltage(static_cast<float>(AverageOfItems(working, "DateVoltage", 0, 0)));
    // Counted after the duplicates are gone, so a monoblock outside in several passes counts once.
    summary.SetInAlarm(FMBsInAlarm.Count());
    summary.SetImpedanceVariation(static_cast<float>(VariationOfItems(working, "DateImpedance", 0, 0)));

    // Without a lowest record, as for a string that has no measurements, the date stays default,
    // the monoblock number is 0 and the figures are NoValue.
    const auto *lowest = static_cast<const TMBImpedance *>(MinItem(working, "MinImpedance", 0, 0));
    summary.SetMinDate(lowest ? lowest->GetMinDate() : TDateTime());
    summary.SetMinMBNum(lowest ? lowest->GetMBNum() : 0);
    summary.SetMinImpedance(lowest ? lowest->GetMinImpedance() : NoValue);
    summary.SetMinVoltage(lowest ? lowest->GetMinVoltage() : NoValue);
    const auto *highest = static_cast<const TMBImpedance *>(MaxItem(working, "MaxImpedance", 0, 0));
    summary.SetMaxDate(highest ? highest->GetMaxDate() : TDateTime());
    summary.SetMaxMBNum(highest ? highest->GetMBNum() : 0);
    summary.SetMaxImpedance(highest ? highest->GetMaxImpedance() : NoValue);
    summary.SetMaxVoltage(highest ? highest->GetMaxVoltage() : NoValue);
}

float TStringImpedanceDataDelta::PercentageChange(double base, double value)
{
    // A base of zero would divide by zero and a negative one would turn the sign round. Base 200
    // and value 230 give 15; value 190 gives -5.
    if (!IsMeasValid(base) || !IsMeasValid(value) || base <= 0)
        return static_cast<float>(NoValue);
    return static_cast<float>((value - base) / base * 100);
}

void TStringImpedanceDataDelta::Analyse(const TStringDetail &stringDetail, TMBImpedanceDeltas &deltas)
{
    // The string's records move out and back, so the percentages written
    // here stay with the caller's records.
    TMBImpedanceDeltas working;
    // Runs from the end because Extract() shortens the list, which would shift records not yet
    // visited. Records 1, 2, 3 of the string thus stand in working as 3, 2, 1.
    for (int i = deltas.Count() - 1; i >= 0; --i) {
        TMBImpedanceDelta *delta = deltas.GetItem(i);
        if (delta->GetStringNum() == stringDetail.GetStringNumber())
            working.InsertItem(deltas.Extract(delta));
    }
    for (TMBImpedanceDelta *delta : working.Records()) {
        // Both percentages must be written before the limit checks and averages below, which read
        // them by field name.
        delta->SetDate1ToDate2Delta(PercentageChange(delta->GetDate1AvgImpedance(), delta->GetDate2AvgImpedance()));
        delta->SetBaselinetoDate2Delta(PercentageChange(delta->GetBaseImpedance(), delta->GetDate2AvgImpedance()));
    }

    TMBImpedanceDeltas over;
    ItemsAboveAbsoluteLimit(working, "Date1ToDate2Delta", "Date1ToDate2HighLimit", over);
    ItemsAboveAbsoluteLimit(working, "BaselinetoDate2Delta", "BaselineToDate2Limit", over);
    // A monoblock over both limits is in the list twice, once from each check; one row is enough,
    // since an alarm carries both changes.
    RemoveDuplicateItems(over, {"StringNum", "MBNum"});
    FMBAlarmDeltas.Clear();
    for (const TMBImpedanceDelta *delta : over.Records()) {
        TMBAlarmDelta *alarm = FMBAlarmDeltas.Add();
        alarm->SetStringNum(delta->GetStringNum());
        alarm->SetMBNum(delta->GetMBNum());
        alarm->SetPeriodChange(delta->GetDate1ToDate2Delta());
        alarm->SetPeriodLimit(delta->GetDate1ToDate2HighLimit());
        alarm->SetTotalChange(delta->GetBaselinetoDate2Delta());
        alarm->SetTotalLimit(delta->GetBaselineToDate2Limit());
        alarm->EndUpdate();
    }

    TStringSummaryDelta &summary = *FStringSummary;
    summary.SetStringNum(stringDetail.GetStringNumber());
    // The field holds 64 characters, so a longer name is cut.
    summary.SetStringName(stringDetail.GetStringName().substr(0, 64));
    auto average = [&working](const char *field) { return static_cast<float>(AverageOfItems(working, field, 0, 0)); };
    summary.SetBaseImpedanceAvg(average("BaseImpedance"));
    summary.SetDate1ImpedanceAvg(average("Date1AvgImpedance"));
    summary.SetDate2ImpedanceAvg(average("Date2AvgImpedance"));
    // The mean of the monoblocks' percentages, not the change between the mean values: 100 to 110
    // and 300 to 300 give 10 and 0, so 5, where the means 200 and 205 would give 2.5.
    summary.SetDate1ToDate2ImpedanceDelta(average("Date1ToDate2Delta"));
    summary.SetTotalImpedanceDelta(average("BaselinetoDate2Delta"));
    summary.SetDate1TemperatureAvg(average("Date1Temperature"));
    summary.SetDate2TemperatureAvg(average("Date2Temperature"));
    summary.SetMBinAlarm(FMBAlarmDeltas.Count());

    // Taking from the end undoes the reversal made above. This has to come last, as the averages
    // need the records in working, and whatever stayed there would be missing from the caller's
    // list.
    while (working.Count() > 0)
        deltas.InsertItem(working.Extract(working.GetItem(working.Count() - 1)));
}

void RegisterOrrindaleClasses()
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
    TMBAlarms::Register();
    TMBAlarmDeltas::Register();
    TStringSummaries::Register();
    TStringSummaryDeltas::Register();
}

void UnRegisterOrrindaleClasses()
{
    // The framework, model and server classes stay registered. A list class added to the
    // registration above needs its line here as well.
    TMBAlarms::UnRegister();
    TMBAlarmDeltas::UnRegister();
    TStringSummaries::UnRegister();
    TStringSummaryDeltas::UnRegister();
}

} // namespace reports
