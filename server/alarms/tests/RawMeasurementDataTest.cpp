#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "model/rules/uRawMeasurementDataReader.h"
#include "model/rules/uRawMeasurementDataToEvents.h"
#include "model/rules/uRawMeasurementDataToSummaries.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace model;

namespace {

constexpr float None = -1000000.0F;
constexpr int Controller = 9;

std::unique_ptr<TRawMeasurementData> Read(const std::string &text)
{
    std::istringstream stream(text);
    return TRawMeasurementDataReader().ReadDataFromStream(stream);
}

// An input of the class at the scope, of the R3302 measurement type and
// the device type, on string 2 of the controller.
template <typename TInput>
TDeviceInput &AddInput(TDeviceInputs &inputs, int id, int scope, int measurementType, int deviceType,
                       const std::function<void(TDeviceInput &)> &more = {})
{
    TDeviceInput &input = *inputs.Add(&TInput::StaticClass());
    input.SetDeviceInputID(id);
    input.SetR3300ID(Controller);
    input.SetMBStringNum(2);
    input.SetScopeHierarchyId(scope);
    input.SetMeasurementTypeId(measurementType);
    input.SetDeviceType(std::to_string(deviceType));
    if (more)
        more(input);
    input.EndUpdate();
    return input;
}

// A summary as the tests compare it.
using TSummaryRow = std::tuple<int, int, float, float, float, float>; // input, ID3, Instantaneous, Average, Min, Max

std::vector<TSummaryRow> SummaryRows(const TDeviceInputSummarys &summaries)
{
    std::vector<TSummaryRow> rows;
    for (const TDeviceInputSummary *s : summaries.Records())
        rows.emplace_back(s->GetDeviceInputID(), s->GetID3(), s->GetInstantaneous(), s->GetAverage(), s->GetMin(),
                          s->GetMax());
    return rows;
}

using TSampleRow = std::tuple<int, double, float>; // header, RecordedTime, Value

std::vector<TSampleRow> SampleRows(const TDeviceInputDataDetails &samples)
{
    std::vector<TSampleRow> rows;
    for (const TDeviceInputDataDetail *sample : samples.Records())
        rows.emplace_back(sample->GetDeviceInputDataHeaderID(), sample->GetRecordedTime().Value, sample->GetValue());
    return rows;
}

double Day(std::int32_t unixSeconds)
{
    return UnixToDelphiTimestamp(unixSeconds).Value;
}

} // namespace

// The first line is skipped; the first time of the data, or the name of the
// timestamp column, fixes the header row, the first data row and the
// timestamp column.
TEST(RawMeasurementData, TheCountingPassFindsHeaderDataAndTimestampColumn)
{
    const struct {
        const char *Name;
        std::string Text;
        TRawMeasurementDataCount Expected; // start, first data row, timestamp column, header row, columns, rows
    } cases[] = {
        {"codes then data", "log 1\n,1|3,1|3|1\n1700000000,12.5,12.4\n", {6, 1, 0, 0, 3, 2}},
        {"names line", "log 1\n,1|3,1|3|1\nTime,Volts,Least\n1700000000,12.5,12.4\r\n", {6, 2, 0, 0, 3, 3}},
        {"names line in capitals", "log 1\n,1|3\nTIMESTAMP,Volts\n1700000000,12.5", {6, 2, 0, 0, 2, 3}},
        {"date-time with whole values", "log 1\n,1|3\n2023-11-14 22:13:20,12\n", {6, 1, 0, 0, 2, 2}},
        {"the -1 placeholder is no time", "log 1\n1|3,\n-1,12.5\n", {6, -1, -1, -1, 2, 2}},
        {"no time anywhere", "log 1\n,1|3\n", {6, -1, -1, -1, 2, 1}},
        {"no line feed at all", "log 1,1700000000", {16, -1, -1, -1, 0, 0}},
        {"colon codes and a names line", "log 1\n,1:3\nTime,Volts\n1700000000,12.5\n", {6, 2, 0, 0, 2, 3}},
        {"the header row names the time column", "log 1\ntimestamp,1:3,1:3:1\n1700000000,12.5,12.4\n",
         {6, 1, 0, 0, 3, 2}},
        {"a names line without codes above", "log 1\n,volts\nTime,Volts\n1700000000,12.5\n", {6, 2, 0, 1, 2, 3}},
    };
    for (const auto &c : cases) {
        std::istringstream stream(c.Text);
        const TRawMeasurementDataCount count = TRawMeasurementDataReader().GetCount(stream);
        EXPECT_EQ(std::tie(count.StartPosition, count.FirstDataRow, count.TimestampColumn, count.HeaderRow,
                           count.ColumnCount, count.RowCount),
                  std::tie(c.Expected.StartPosition, c.Expected.FirstDataRow, c.Expected.TimestampColumn,
                           c.Expected.HeaderRow, c.Expected.ColumnCount, c.Expected.RowCount))
            << c.Name;
    }
}

// Header cells of two or three integers give the columns' headers, any other
// none; the names line is not data; times are Unix seconds or UTC date-times.
TEST(RawMeasurementData, TheReaderFillsHeadersTimestampsAndCells)
{
    const auto data = Read("log 1\n"
                           ",1|3,1|3|1,x|3,1|3|1|2,5,4|7|3\n"
                           "Time,a,b,c,d,e,f\n"
                           "1700000000,12.5,nan,1,2,3,4\n"
                           "2023-11-14 22:14:20,12.25\n"
                           "2023-11-14 22:15,12.0\n"
                           "2023-02-29 10:00:00,11.5\n"
                           ",11.0\n");
    ASSERT_EQ(data->RowCount(), 7);
    ASSERT_EQ(data->ColumnCount(), 7);

    std::vector<std::tuple<bool, int, int, int>> headers;
    for (int column = 0; column < data->ColumnCount(); ++column) {
        const TRawMeasurementDataColumn &h = data->GetHeader(column);
        headers.emplace_back(h.Used, h.ScopeHierarchy, h.MeasurementType, h.SubType);
    }
    EXPECT_EQ(headers, (std::vector<std::tuple<bool, int, int, int>>{{false, 0, 0, -1},
                                                                      {true, 1, 3, -1},
                                                                      {true, 1, 3, 1},
                                                                      {false, 0, 0, -1},
                                                                      {false, 0, 0, -1},
                                                                      {false, 0, 0, -1},
                                                                      {true, 4, 7, 3}}));

    std::vector<std::pair<bool, std::int32_t>> rows;
    for (int row = 0; row < data->RowCount(); ++row)
        rows.emplace_back(data->RowUsed(row), data->GetTimestamp(row));
    EXPECT_EQ(rows, (std::vector<std::pair<bool, std::int32_t>>{
                        {false, 0}, {false, 0}, {true, 1700000000}, {true, 1700000060}, {true, 1700000100},
                        {false, 0}, // 29 February 2023 does not exist
                        {false, 0}}));

    std::string_view text;
    EXPECT_FALSE(data->GetData(1, 1, text)) << "the names line is no data";
    ASSERT_TRUE(data->GetData(2, 2, text));
    EXPECT_EQ(text, "nan");
    EXPECT_FALSE(data->GetData(3, 2, text));
    float value = 0;
    ASSERT_TRUE(data->ReadValue(2, 2, value));
    EXPECT_EQ(value, None);
    EXPECT_FALSE(data->ReadValue(2, -1, value));
    EXPECT_EQ(data->FindHeader(1, 3, 1), 2);
    EXPECT_EQ(data->FindHeader(1, 3, 2), -1);
    EXPECT_EQ(data->FindFirstSHID(7, 3), 4);
    EXPECT_EQ(data->GetFirstTimestamp(), 1700000000);
}

// The controller writes its column headers with ":" and names the time
// column in the header row itself: such a log reads as the same log in the
// "|" form, with or without a names line.
TEST(RawMeasurementData, TheColonFormReadsAsTheBarForm)
{
    // The used columns' headers, then each used row's time and cells.
    const auto contents = [](const std::string &text) {
        const auto data = Read(text);
        std::vector<std::string> lines;
        for (int column = 0; column < data->ColumnCount(); ++column)
            if (const TRawMeasurementDataColumn &h = data->GetHeader(column); h.Used)
                lines.push_back(std::to_string(column) + ":" + std::to_string(h.ScopeHierarchy) + "," +
                                std::to_string(h.MeasurementType) + "," + std::to_string(h.SubType));
        for (int row = 0; row < data->RowCount(); ++row) {
            if (!data->RowUsed(row))
                continue;
            std::string line = std::to_string(data->GetTimestamp(row));
            for (int column = 1; column < data->ColumnCount(); ++column) {
                std::string_view cell;
                line += "," + std::string(data->GetData(row, column, cell) ? cell : "-");
            }
            lines.push_back(line);
        }
        return lines;
    };
    const std::string rows = "1700000000,54.1,13.5,nan\n1700000060,54.0,13.4,13.3\n";
    const std::vector<std::string> bar = contents("log\n,10|7,11|1|3,12|1\n" + rows);
    ASSERT_EQ(bar, (std::vector<std::string>{"1:10,7,-1", "2:11,1,3", "3:12,1,-1", "1700000000,54.1,13.5,nan",
                                             "1700000060,54.0,13.4,13.3"}));
    for (const char *header : {"timestamp,10:7,11:1:3,12:1\n", ",10:7,11:1:3,12:1\n", "Timestamp,10|7,11|1|3,12|1\n",
                               ",10:7,11:1:3,12:1\nTime,String,Block 1,Block 2\n"})
        EXPECT_EQ(contents("log\n" + std::string(header) + rows), bar) << header;
}

// Every access outside the grid names the index, the bound and the
// operation; the last row and column inside it are accepted.
TEST(RawMeasurementData, AccessOutsideTheGridIsRefusedWithItsText)
{
    TRawMeasurementData data(3, 2);
    std::string_view text;
    const std::vector<std::pair<std::function<void()>, std::string>> cases{
        {[&] { data.SetTimestamp(3, 1); }, "row 3 outside bounds 3 in SetTimestamp"},
        {[&] { data.SetTimestamp(-1, 1); }, "row -1 outside bounds 3 in SetTimestamp"},
        {[&] { data.GetTimestamp(3); }, "row 3 outside bounds 3 in GetTimestamp"},
        {[&] { data.RowUsed(3); }, "row 3 outside bounds 3 in RowUsed"},
        {[&] { data.SetHeader(2, 1, 1, -1); }, "column 2 outside bounds 2 in SetHeader"},
        {[&] { data.GetHeader(-1); }, "column -1 outside bounds 2 in GetHeader"},
        {[&] { data.SetData(3, 0, "1"); }, "row 3 outside bounds 3 in SetData"},
        {[&] { data.SetData(0, 2, "1"); }, "column 2 outside bounds 2 in SetData"},
        {[&] { data.GetData(3, 0, text); }, "row 3 outside bounds 3 in GetData"},
        {[&] { data.GetData(0, 2, text); }, "column 2 outside bounds 2 in GetData"},
        {[&] { data.SetTimestamp(2, 5); }, "no error"},
        {[&] { data.SetHeader(1, 1, 1, -1); }, "no error"},
        {[&] { data.SetData(2, 1, "1"); }, "no error"},
    };
    for (const auto &[call, expected] : cases)
        EXPECT_EQ(ErrorOf(call), expected == "no error" ? expected : "Exception: " + expected);
    EXPECT_TRUE(data.RowUsed(2));
    EXPECT_FALSE(data.RowUsed(0));
    EXPECT_EQ(data.GetFirstTimestamp(), 5);
    EXPECT_EQ(TRawMeasurementData(2, 2).GetFirstTimestamp(), 2147483647);
}

// A log larger than the reader's limit is refused before a grid is built;
// one at the limit is read.
TEST(RawMeasurementData, ALogBeyondTheCellLimitIsRefused)
{
    const std::string text = "log 1\n,1|3,1|3|1\n1700000000,1,2\n1700000060,3,4\n"; // 3 rows of 3 columns
    for (const auto &[limit, expected] : {std::pair{9, "no error"},
                                          std::pair{8, "Exception: The measurement log has 3 rows of 3 columns, "
                                                       "more than 8 cells"}}) {
        std::istringstream stream(text);
        std::unique_ptr<TRawMeasurementData> data;
        EXPECT_EQ(ErrorOf([&] { data = TRawMeasurementDataReader(limit).ReadDataFromStream(stream); }), expected);
        EXPECT_EQ(data != nullptr, std::string(expected) == "no error");
    }
}

namespace {

// A text that grows once its second parse begins, as a log still being
// written would: the counting pass sees the first text, the reading pass
// the second.
class TGrowingLog : public std::stringbuf {
public:
    TGrowingLog(const std::string &first, std::string second) : std::stringbuf(first), FSecond(std::move(second)) {}

protected:
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        // The counting pass seeks to the start and then to the data; the
        // third seek is the reading pass's.
        if (++FSeeks == 3)
            str(FSecond);
        return std::stringbuf::seekpos(position, which);
    }

private:
    std::string FSecond;
    int FSeeks = 0;
};

} // namespace

// The rows and columns the reading pass finds must be those counted: a log
// that changed in between is refused, and no grid is handed on.
TEST(RawMeasurementData, ALogThatChangedBetweenThePassesIsRefused)
{
    const std::string counted = "log 1\n,1|3,1|3|1\n1700000000,1,2\n";
    const struct {
        std::string Read;
        const char *Expected;
    } cases[] = {
        {counted + "1700000060,3,4\n", "Exception: row 2 outside bounds 2 in SetTimestamp"},
        {"log 1\n,1|3,1|3|1\n1700000000,1,2,5\n", "Exception: column 3 outside bounds 3 in SetData"},
        {counted, "no error"},
    };
    for (const auto &c : cases) {
        TGrowingLog log(counted, c.Read);
        std::istream stream(&log);
        std::unique_ptr<TRawMeasurementData> data;
        EXPECT_EQ(ErrorOf([&] { data = TRawMeasurementDataReader().ReadDataFromStream(stream); }), c.Expected);
        EXPECT_EQ(data != nullptr, std::string(c.Expected) == "no error");
    }
}

// Summaries per input and used row: values by statistic, "nan" as no value,
// the error code applied to the average only when it is one (above 0).
TEST(RawMeasurementData, SummariesOfTheInputsPerUsedRow)
{
    TDeviceInputs inputs;
    AddInput<TDeviceInputMonoblockVoltage>(inputs, 31, 12, 1, mtMBVoltage);
    AddInput<TDeviceInputMonoblockVoltage>(inputs, 32, 13, 1, mtMBVoltage); // minimum column only
    AddInput<TDeviceInputCurrent>(inputs, 33, 14, 4, mtStrCurrent);          // no column at all
    const auto data = Read("log 1\n"
                           ",12|1,12|1|3,12|1|1,12|1|2,12|10,13|1|1\n"
                           "1700000000,12.5,12.25,12.0,13.0,,11.5\n"
                           "1700000060,nan,12.25,12.0,13.0,5,\n"
                           "1700000120,12.5,12.25,12.0,13.0,0,11.0\n"
                           "1700000180,12.5,12.25,12.0,13.0,nan\n"
                           ",1,1,1,1,1,1\n");

    TDeviceInputSummarys summaries;
    TRawMeasurementDataToSummaries::GenerateSummariesFromRawData(inputs, summaries, *data);
    EXPECT_EQ(SummaryRows(summaries), (std::vector<TSummaryRow>{
                                          {31, 1700000000, 12.5F, 12.25F, 12.0F, 13.0F},
                                          {31, 1700000060, None, -1000005.0F, 12.0F, 13.0F},
                                          {31, 1700000120, 12.5F, 12.25F, 12.0F, 13.0F},
                                          {31, 1700000180, 12.5F, 12.25F, 12.0F, 13.0F},
                                          {32, 1700000000, None, None, 11.5F, None},
                                          {32, 1700000060, None, None, None, None},
                                          {32, 1700000120, None, None, 11.0F, None},
                                      }));
    const TDeviceInputSummary &first = *summaries.GetItem(0);
    EXPECT_EQ(first.GetInputTime().Value, Day(1700000000));
    EXPECT_EQ(first.GetID1(), Controller);
    EXPECT_EQ(first.GetID2(), 2);

    // No used row: no summary.
    TDeviceInputSummarys none;
    TRawMeasurementDataToSummaries::GenerateSummariesFromRawData(inputs, none, *Read("log 1\n,12|1\nTime,v\n"));
    EXPECT_TRUE(none.IsEmpty());
}

// A header per input of the device type with its instantaneous or error
// column, from the first timestamp, with the limits of the mode.
TEST(RawMeasurementData, DataHeadersOfTheInputsOfADeviceType)
{
    const auto limits = [](TDeviceInput &input) {
        input.SetDeviceName("String 2");
        input.SetDeviceDescription("voltage");
        input.SetChgLimitHigh(60);
        input.SetChgLimitLow(50);
        input.SetWarnChgHigh(58);
        input.SetWarnChgLow(52);
        input.SetDchgLimitHigh(56);
        input.SetDchgLimitLow(42);
        input.SetWarnDchgHigh(55);
        input.SetWarnDchgLow(44);
    };
    TDeviceInputs inputs;
    AddInput<TDeviceInputStringVoltage>(inputs, 21, 12, 7, mtStrVoltage, limits);
    AddInput<TDeviceInputMonoblockVoltage>(inputs, 22, 13, 1, mtMBVoltage);
    AddInput<TDeviceInputMonoblockVoltage>(inputs, 23, 14, 1, mtMBVoltage); // error column only
    AddInput<TDeviceInputMonoblockVoltage>(inputs, 24, 15, 1, mtMBVoltage); // average column only
    const std::string log = "log 1\n,12|7,13|1,14|10,15|1|3\n1700000060,54,13.5,5,13.4\n1700000000,54,13.5,,\n";
    const auto data = Read(log);

    for (const char *mode : {"C", "D"}) {
        TDeviceInputDataHeaders headers;
        TRawMeasurementDataToEvents::GenerateHeadersFromRawData(inputs, mtStrVoltage, mode, 77, *data, headers);
        ASSERT_EQ(headers.Count(), 1) << mode;
        const TDeviceInputDataHeader &header = *headers.GetItem(0);
        EXPECT_EQ(header.ClassName(), "TDischargeSummaryHeader");
        EXPECT_EQ(header.GetStartDate().Value, Day(1700000000));
        EXPECT_EQ(header.GetDeviceInputID(), 21);
        EXPECT_EQ(header.GetDeviceDescription(), "String 2 voltage");
        EXPECT_EQ(header.GetMode(), mode);
        EXPECT_EQ(header.GetDownloadID1(), 77);
        EXPECT_EQ(header.GetDownloadID2(), 2);
        const bool charge = std::string(mode) == "C";
        EXPECT_EQ(std::tuple(header.GetHighLimit(), header.GetLowLimit(), header.GetHighWarning(),
                             header.GetLowWarning()),
                  charge ? std::tuple(60.0F, 50.0F, 58.0F, 52.0F) : std::tuple(56.0F, 42.0F, 55.0F, 44.0F));
    }

    TDeviceInputDataHeaders blocks;
    TRawMeasurementDataToEvents::GenerateHeadersFromRawData(inputs, mtMBVoltage, "D", 77, *data, blocks);
    std::vector<std::pair<int, std::string>> made;
    for (const TDeviceInputDataHeader *header : blocks.Records())
        made.emplace_back(header->GetDeviceInputID(), header->ClassName());
    EXPECT_EQ(made, (std::vector<std::pair<int, std::string>>{{22, "TDeviceInputDataHeader"},
                                                              {23, "TDeviceInputDataHeader"}}));
}

// A log without a usable time dates no header: neither one whose times are
// all missing (the first timestamp would be 2147483647, in 2038) nor one
// whose first time is 0 or before.
TEST(RawMeasurementData, NoHeadersWithoutAUsedRowOrWithAFirstTimeOfZeroOrLess)
{
    TDeviceInputs inputs;
    AddInput<TDeviceInputMonoblockVoltage>(inputs, 22, 13, 1, mtMBVoltage);
    for (const char *log : {"log 1\n,13|1\nTime,v\n,13.5\n", "log 1\n,13|1\n0,13.5\n", "log 1\n,13|1\n-5,13.5\n",
                            "log 1\n,13|1\nTime,v\n1970-01-01 00:00:00,13.5\n"}) {
        TDeviceInputDataHeaders headers;
        TRawMeasurementDataToEvents::GenerateHeadersFromRawData(inputs, mtMBVoltage, "D", 1, *Read(log), headers);
        EXPECT_TRUE(headers.IsEmpty()) << log;
    }
}

// One sample per used row with the instantaneous or error cell set, under
// the header's key, the error code applied; a row without a time gives none.
TEST(RawMeasurementData, SamplesOfTheHeadersPerUsedRow)
{
    TDeviceInputs inputs;
    AddInput<TDeviceInputMonoblockVoltage>(inputs, 22, 13, 1, mtMBVoltage);
    AddInput<TDeviceInputMonoblockVoltage>(inputs, 23, 14, 1, mtMBVoltage);
    const auto data = Read("log 1\n"
                           ",13|1,13|10,14|1\n"
                           "Time,a,b,c\n"
                           "1700000000,13.5,,13.1\n"
                           "1700000060,nan,5\n"
                           "1700000120,,,13.0\n"
                           "soon,13.2,,13.2\n"
                           "1700000180,13.4,0,nan\n");
    TDeviceInputDataHeaders headers;
    for (const auto &[key, input] : {std::pair{501, 22}, std::pair{502, 23}, std::pair{503, 99}}) {
        TDeviceInputDataHeader &header = *headers.Add();
        header.SetDeviceInputDataHeaderID(key);
        header.SetDeviceInputID(input);
        header.EndUpdate();
    }
    TDeviceInputDataDetails samples;
    TRawMeasurementDataToEvents::GenerateDetailsFromRawData(inputs, headers, *data, samples);
    EXPECT_EQ(SampleRows(samples), (std::vector<TSampleRow>{
                                       {501, Day(1700000000), 13.5F},
                                       {501, Day(1700000060), -1000005.0F},
                                       {501, Day(1700000120), None}, // empty cells are set, without a reading
                                       {501, Day(1700000180), 13.4F},
                                       {502, Day(1700000000), 13.1F},
                                       {502, Day(1700000120), 13.0F},
                                       {502, Day(1700000180), None},
                                   }));
}

// The string-voltage cell of each used row becomes the sum of the row's
// monoblock voltages that are readings; a row without any keeps its own.
TEST(RawMeasurementData, TheStringVoltageBecomesTheSumOfTheMonoblockVoltages)
{
    TDeviceInputs inputs;
    AddInput<TDeviceInputStringVoltage>(inputs, 21, 12, 7, mtStrVoltage);
    AddInput<TDeviceInputMonoblockVoltage>(inputs, 22, 13, 1, mtMBVoltage);
    AddInput<TDeviceInputMonoblockVoltage>(inputs, 23, 14, 1, mtMBVoltage);
    AddInput<TDeviceInputCurrent>(inputs, 24, 12, 4, mtStrCurrent);
    const auto data = Read("log 1\n"
                           ",13|1,12|7,14|1,12|4,99|1\n"
                           "1700000000,12.5,50,12.6,-20,3\n"
                           "1700000060,nan,50,12.7,-20\n"
                           "1700000120,nan,49,,-20\n"
                           "1700000180,-1000005,48.5,abc,-20\n"
                           "1700000240,12.5,,12.5\n");
    TRawMeasurementDataToEvents::RecalculateStringVoltage(*data, inputs);
    std::vector<std::string> column;
    for (int row = 1; row < data->RowCount(); ++row) {
        std::string_view text;
        column.emplace_back(data->GetData(row, 2, text) ? text : "(not set)");
    }
    EXPECT_EQ(column, (std::vector<std::string>{"25.1", "12.7", "49", "48.5", "25"}));

    // Without a string-voltage input nothing changes.
    inputs.Delete(0);
    const auto same = Read("log 1\n,13|1,12|7\n1700000000,12.5,50\n");
    TRawMeasurementDataToEvents::RecalculateStringVoltage(*same, inputs);
    std::string_view text;
    ASSERT_TRUE(same->GetData(1, 2, text));
    EXPECT_EQ(text, "50");
}

// The string of a log is that of the input at the scope of its first
// string-voltage column.
TEST(RawMeasurementData, TheStringOfALogByTheScopeOfItsStringVoltage)
{
    TDeviceInputs inputs;
    AddInput<TDeviceInputMonoblockVoltage>(inputs, 22, 13, 1, mtMBVoltage,
                                           [](TDeviceInput &input) { input.SetMBStringNum(4); });
    AddInput<TDeviceInputStringVoltage>(inputs, 21, 12, 7, mtStrVoltage,
                                        [](TDeviceInput &input) { input.SetMBStringNum(3); });
    const struct {
        const char *Log;
        int Expected;
    } cases[] = {
        {"log 1\n,13|1,12|7|1,12|7,13|7\n1700000000,1,2,3,4\n", 3},
        {"log 1\n,13|1,13|7\n1700000000,1,2\n", 4},
        {"log 1\n,13|1,12|7|3\n1700000000,1,2\n", -1},
        {"log 1\n,13|1,40|7\n1700000000,1,2\n", -1},
    };
    for (const auto &c : cases) {
        const auto data = Read(c.Log);
        EXPECT_EQ(TRawMeasurementDataToSummaries::GetStringNumber(*data, inputs), c.Expected) << c.Log;
        EXPECT_EQ(TRawMeasurementDataToEvents::GetStringNumber(*data, inputs), c.Expected) << c.Log;
    }
}
