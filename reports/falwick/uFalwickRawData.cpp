#include "reports/falwick/uFalwickRawData.h"

#include "reports/falwick/uDischargeData.h"
#include "reports/uCSVParser.h"
#include "reports/uReportUtils.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <filesystem>

using namespace model;

namespace reports {

namespace {

std::string Line(const std::string &text)
{
    return StringArrayToCSV({text});
}

// The sample at the position as its kind's text; empty past the series' end.
std::string SampleText(const TSensorData *series, int position, TMeasurementType kind, bool fahrenheit = false)
{
    if (!series || position >= series->GetData().Count())
        return {};
    double value = series->GetData().GetItem(position)->GetValue();
    if (kind == mtStrAmbientT)
        value = ConvertTemperature(fahrenheit, value);
    return FloatToString(kind, value);
}

const TSensorData *FirstWithSamples(const TSensorDatas &list)
{
    const TSensorData *first = list.Count() > 0 ? list.GetItem(0) : nullptr;
    return first && first->GetData().Count() > 0 ? first : nullptr;
}

} // namespace

void WriteStringSectionToReport(const TDischargeData &data, bool fahrenheit, std::vector<std::string> &lines)
{
    if (data.StrVoltages().Count() != 1) {
        lines.push_back(Line("Incorrect data, more than 1 set of string voltages."));
        return;
    }
    const TSensorData &voltage = *data.StrVoltages().GetItem(0);
    const int samples = voltage.GetData().Count();
    if (samples == 0) {
        lines.push_back(Line("Incorrect data, string voltage has 0 data points"));
        return;
    }
    const TSensorMBDatas &blocks = data.MBVoltages();
    if (blocks.Count() == 0) {
        lines.push_back(Line("Incorrect data, no monoblock voltages found"));
        return;
    }

    const std::string number = std::to_string(voltage.GetStringIndex());
    lines.emplace_back();
    lines.push_back(Line("String " + number));
    const TSensorData *current = FirstWithSamples(data.StrCurrents());
    const TSensorData *temperature = FirstWithSamples(data.StrTemps());

    std::vector<std::string> row{"Time"};
    for (int b = 0; b < blocks.Count(); ++b)
        row.push_back("MB" + std::to_string(blocks.GetItem(b)->GetIndex()) + "(V)");
    if (current)
        row.push_back("I" + number + "(A)");
    if (temperature)
        row.push_back("T" + number + "(" + TemperatureSymbol(fahrenheit) + ")");
    row.push_back("StrV" + number + "(V)");
    lines.push_back(StringArrayToCSV(row));

    for (int k = 0; k < samples; ++k) {
        row.clear();
        row.push_back(FormatDateTime("hh:nn:ss", voltage.GetData().GetItem(k)->GetRecordedTime()));
        for (int b = 0; b < blocks.Count(); ++b)
            row.push_back(SampleText(blocks.GetItem(b), k, mtMBVoltage));
        if (current)
            row.push_back(SampleText(current, k, mtStrCurrent));
        if (temperature)
            row.push_back(SampleText(temperature, k, mtStrAmbientT, fahrenheit));
        row.push_back(SampleText(&voltage, k, mtStrVoltage));
        lines.push_back(StringArrayToCSV(row));
    }
}

std::vector<std::string> RawDataLines(const server::TServerServices &services, const TRawDataRequest &request)
{
    return RawDataLines(request, [&](const std::string &strings) {
        auto data = std::make_unique<TDischargeData>(services);
        data->SetR3300ID(request.R3300ID);
        data->SetStartTime(request.StartTime);
        data->SetStringsToGet(strings);
        data->Execute();
        return data;
    });
}

std::vector<std::string> RawDataLines(const TRawDataRequest &request, const TDischargeLoader &load)
{
    std::vector<std::string> lines;
    std::unique_ptr<TDischargeData> all;
    std::string failure;
    bool failed = false;
    try {
        all = load(request.MBStrings);
    } catch (const std::exception &e) {
        failed = true;
        failure = e.what();
    }

    if (failed) {
        lines.emplace_back();
        lines.push_back(Line("Discharge data for System \"" + request.SiteName + "\" not found due to error:" +
                             failure));
        lines.emplace_back();
    } else {
        std::vector<int> strings;
        if (all->StrVoltages().Count() > 0 && all->StrCurrents().Count() > 0)
            for (int i = 0; i < all->StrVoltages().Count(); ++i)
                strings.push_back(all->StrVoltages().GetItem(i)->GetStringIndex());
        all.reset();

        lines.push_back(Line("DISCHARGE DATA REPORT"));
        lines.emplace_back();
        lines.push_back(StringArrayToCSV({"System name", request.SiteName}));
        lines.push_back(StringArrayToCSV({"Date", ReportFormatDate(request.StartTime, *request.Locale)}));
        for (const int string : strings) {
            const std::string number = std::to_string(string);
            try {
                const std::unique_ptr<TDischargeData> one = load(number);
                if (one->StrVoltages().Count() == 0)
                    throw EDischargeData("String " + number + " has no string voltage");
                if (one->StrVoltages().GetItem(0)->GetData().Count() == 0) {
                    lines.emplace_back();
                    lines.push_back(Line("Unable to report on String " + number + " - no discharge data found."));
                    lines.emplace_back();
                    continue;
                }
                WriteStringSectionToReport(*one, request.Fahrenheit, lines);
            } catch (const std::exception &e) {
                lines.emplace_back();
                lines.push_back(Line("Unable to report on String " + number + " due to error:" + e.what()));
                lines.emplace_back();
            }
        }
    }

    const std::vector<std::string> note = NoteLines(request.UserNote);
    if (!note.empty()) {
        lines.push_back(Line(""));
        lines.push_back(Line(""));
        lines.push_back(Line("User Notes:"));
        for (const std::string &text : note)
            lines.push_back(Line(text));
    }
    return lines;
}

std::string RawDataFileName(const std::string &outputFileName)
{
    return std::filesystem::path(outputFileName).replace_extension(".csv").string();
}

} // namespace reports
