/*
 * Checks the lookup tables of the R3300 vocabulary: texts for states and alarms, and parameter
 * rows for memory and measurement types. The two kinds differ outside their range: a text lookup
 * gives an empty string, while a row lookup throws an ERangeError naming the row.
 */
#include "server/controllers/r3300/uR3300Addresses.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

using namespace server;

TEST(R3300Vocabulary, TextsFollowTheirEnumerations)
{
    EXPECT_EQ(MemoryStateText(MS_Armed), "Armed");
    EXPECT_EQ(MemoryStateText(MS_Triggered_Full_paused), "Full - Paused");
    EXPECT_EQ(MemoryStateText(MS_ConfigError), "Config Error");
    // A value without a name must give an empty text, so callers can pass on what a controller
    // sent.
    EXPECT_EQ(MemoryStateText(static_cast<TMemoryStates>(11)), "");

    EXPECT_EQ(StringStateText(STR_ST_CHARGE), "Charge");
    EXPECT_EQ(StringStateText(STR_ST_IDLE), "Idle");
    EXPECT_EQ(StringStateText(5), "");
    EXPECT_EQ(StringStateText(-1), "");

    EXPECT_EQ(MBStatusText(TMBStatusEnum::OK), "OK");
    EXPECT_EQ(MBStatusText(TMBStatusEnum::LAN_Error), "LAN error");
    EXPECT_EQ(MBStatusText(TMBStatusEnum::Status_Exception), "");
}

TEST(R3300Vocabulary, AlarmNamesByAlarmIndex)
{
    // The constants count alarms from 0 and the text lookup from 1, hence the + 1. Alarm 27 is
    // named "SPARE - 26" for the same reason, and 0 has no name.
    EXPECT_EQ(R3300SystemAlarmText(BSA_MonoblockChargeDischargeAlarm + 1), "MB Charge/Discharge");
    EXPECT_EQ(R3300SystemAlarmText(BSA_NotifiyAlarm + 1), "Server response");
    EXPECT_EQ(R3300SystemAlarmText(27), "SPARE - 26");
    EXPECT_EQ(R3300SystemAlarmText(31), "Monoblock idle voltage");
    // Alarm 32 and the input alarms above it have no name.
    EXPECT_EQ(R3300SystemAlarmText(32), "");
    EXPECT_EQ(R3300SystemAlarmText(0), "");
}

TEST(R3300Vocabulary, ParameterRowsByType)
{
    const TMemoryParameter &capacity = GetMemoryParameter(MT_Capacity);
    EXPECT_EQ(capacity.sName, "Discharge Memory");
    EXPECT_EQ(capacity.bySamples, 80);
    EXPECT_EQ(capacity.byCap1stSize, 20);
    EXPECT_EQ(capacity.wTriggerAddr, 0x0985);
    const TMemoryParameter &impedance = GetMemoryParameter(MT_LongtermImp);
    EXPECT_EQ(impedance.sShortName, "Imp");
    EXPECT_EQ(impedance.eIntervalUnit, INTERVAL_DAYS);
    EXPECT_TRUE(impedance.bCircular);

    EXPECT_EQ(GetMeasParameter(MT_Voltage).wScale, 1000);
    EXPECT_EQ(GetMeasParameter(MT_StringVoltage).wScale, 25);
    // The literal is split because C is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(GetMeasParameter(MT_MBPostTemp).sUnit, "\xC2\xB0" "C");
    EXPECT_EQ(GetMeasParameter(MT_Impedance).sName, "Ohmic Value");

    EXPECT_EQ(ErrorOf([] { GetMemoryParameter(static_cast<TMemoryTypes>(8)); }),
              "ERangeError: The memory parameter table has no row 8");
    EXPECT_EQ(ErrorOf([] { GetMeasParameter(static_cast<TMeasurementTypes>(16)); }),
              "ERangeError: The measurement parameter table has no row 16");
}
