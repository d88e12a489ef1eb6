/*
 * Builds its records in memory when a TExport is constructed, so a test gets a full set by
 * declaring one and may clear or extend its lists through the Add methods. The records are tied
 * together by their numbers alone: a sample names its recording, recordings and summaries name an
 * input, and inputs name the controller. ExpectedFile supplies the text that an export is compared
 * with.
 */
#pragma once

// A small export: one controller with its site, a string-voltage and a
// monoblock-voltage input, two recordings with a few samples, summaries of
// two hours and one alarm; and the expected files checked in beside the
// tests.

#include "KroShare/uKroDateTime.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace kroshare;
using namespace model;

namespace ExportFixture {

// The input keys the fixture uses; 999 is an input the export does not know.
inline constexpr int StringInputID = 100;
inline constexpr int BlockInputID = 101;
// Recording 502 and summary 4 use this key, but no record in Inputs has it.
inline constexpr int UnknownInputID = 999;

// Puts a time of day on the fixture's one day, whose midnight is the row 1717977600 of the CSV
// tests.
inline TDateTime At(int hour, int minute, int second, int millisecond = 0)
{
    return EncodeDateTime(2024, 6, 10, hour, minute, second, millisecond);
}

struct TExport {
    TCvR3300s R3300s;
    TSiteInfoes Sites;
    TDeviceInputs Inputs;
    TDeviceInputDataHeaders Headers;
    TDeviceInputDataDetails Samples;
    TDeviceInputSummarys Summaries;

    TExport()
    {
        TCvR3300 &r3300 = *R3300s.Add();
        r3300.SetR3300ID(1);
        r3300.SetSiteName("North Hall");
        r3300.SetConnectionInfoID(3);
        r3300.SetModBusAddress(247);
        r3300.SetTimeOffset(1.5F);
        r3300.EndUpdate();

        TSiteInfo &site = *Sites.Add();
        site.SetSiteInfoID(10);
        site.SetR3300ID(1);
        // The angle brackets, ampersand and quotes here, and the line break in the next text, are
        // characters an XML writer has to treat specially.
        site.SetDescription("North Hall <Bay 2> & \"UPS\"");
        site.SetUserDefined2("1 Quay Road\r\nHarbour Town");
        site.SetDateOfInstallation(EncodeDate(2019, 3, 4));
        site.SetLastBatteryReplacement(At(9, 30, 15, 250));
        site.SetVco(12.3);
        site.SetBatteryAge(12.3F);
        site.EndUpdate();

        AddInput(&TDeviceInputStringVoltage::StaticClass(), StringInputID, 12, 3, "String 1", "Voltage");
        AddInput(&TDeviceInputMonoblockVoltage::StaticClass(), BlockInputID, 13, 1, "Block 1", "Voltage, string 1");

        // Added out of input order, 101 before 100, so that a test can see whether an export sorts
        // its columns by input.
        AddHeader(500, BlockInputID);
        AddHeader(501, StringInputID);
        AddHeader(502, UnknownInputID);

        // In time order, as a download delivers them; the sample at
        // 12:00:20.250 belongs to the row of 12:00:20.
        AddSample(1, 500, At(12, 0, 0), 12.3F);
        AddSample(2, 501, At(12, 0, 0), 54.5F);
        AddSample(3, 500, At(12, 0, 10), 13.5F);
        // -1000000 is a missing reading: the CSV leaves the cell empty, while sample 3 fills the
        // other column of the same row.
        AddSample(4, 501, At(12, 0, 10), -1000000.0F);
        AddSample(5, 500, At(12, 0, 20, 250), 13.25F);
        AddSample(6, 501, At(12, 0, 30), 54.25F);
        AddSample(7, 502, At(12, 0, 40), 1.0F);

        AddSummary(1, StringInputID, At(0, 0, 0), 54.5F, 54.25F, 55.0F, 54.75F);
        // A missing minimum beside three present values: only that one cell is empty.
        AddSummary(2, BlockInputID, At(0, 0, 0), 12.3F, -1000000.0F, 13.5F, 12.75F);
        AddSummary(3, StringInputID, At(1, 0, 0), 54.0F, 53.5F, 54.5F, 54.0F);
        // The sole summary of this hour, so the hour appears in the CSV as a row without values.
        AddSummary(4, UnknownInputID, At(2, 0, 0), 1.0F, 1.0F, 1.0F, 1.0F);
    }

    // Hands every record of the fixture to the writer.
    void AddTo(TExportXMLWriter &writer) const
    {
        // The struct holds no alarm; a test that wants one adds it to the writer's export item
        // itself.
        writer.AddR3300s(R3300s);
        writer.AddSiteInfoes(Sites);
        writer.AddDeviceInputs(Inputs);
        writer.AddDataHeaders(Headers);
        writer.AddDataDetails(Samples);
        writer.AddDataSummaries(Summaries);
    }

    // kind picks the class to create, so Inputs holds different classes in one list. scope and
    // measurementType together form the column key in the CSV: 12 and 3 give "12|3".
    void AddInput(TItemClass kind, int id, int scope, int measurementType, const std::string &name,
                  const std::string &description)
    {
        TDeviceInput &input = *Inputs.Add(kind);
        input.SetDeviceInputID(id);
        input.SetR3300ID(1);
        input.SetScopeHierarchyId(scope);
        input.SetMeasurementTypeId(measurementType);
        input.SetDeviceName(name);
        input.SetDeviceDescription(description);
        input.EndUpdate();
    }

    // Recordings all start at 12:00:00; the rows of an export follow the times of the samples
    // instead.
    void AddHeader(int id, int inputID)
    {
        TDeviceInputDataHeader &header = *Headers.Add();
        header.SetDeviceInputDataHeaderID(id);
        header.SetDeviceInputID(inputID);
        header.SetStartDate(At(12, 0, 0));
        header.SetMode("C");
        header.EndUpdate();
    }

    // headerID is the key of a recording and not of an input. It is not checked here, so a sample
    // can also be given a recording that does not exist.
    void AddSample(int id, int headerID, TDateTime time, float value)
    {
        TDeviceInputDataDetail &sample = *Samples.Add();
        sample.SetDeviceInputDataDetailID(id);
        sample.SetDeviceInputDataHeaderID(headerID);
        sample.SetRecordedTime(time);
        sample.SetValue(value);
        sample.EndUpdate();
    }

    // A summary names its input directly, without a recording in between. The four values are
    // passed in the order in which the CSV writes them.
    void AddSummary(int id, int inputID, TDateTime time, float instantaneous, float min, float max, float average)
    {
        TDeviceInputSummary &summary = *Summaries.Add();
        summary.SetDeviceInputSummaryID(id);
        summary.SetDeviceInputID(inputID);
        summary.SetInputTime(time);
        summary.SetInstantaneous(instantaneous);
        summary.SetMin(min);
        summary.SetMax(max);
        summary.SetAverage(average);
        summary.EndUpdate();
    }
};

// An expected file under model/tests/data, found through the source folder
// that CTest names.
inline std::string ExpectedFile(const std::string &name)
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    if (!source) {
        // ADD_FAILURE is used because FAIL returns without a value and cannot stand in a function
        // that answers a string. The test is marked as failed and goes on with an empty text, and
        // no path is built from a null pointer.
        ADD_FAILURE() << "VELTO_SOURCE_DIR is not set: run the tests through ctest";
        return {};
    }
    return ReadWholeFile(std::filesystem::path(source) / "model" / "tests" / "data" / name);
}

} // namespace ExportFixture
