#include "tools/veltoutils/uDeviceInputsToCSV.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <vector>

using namespace kroshare;
using namespace model;

namespace veltoutils {

namespace {

// One table of a string: its inputs are those of the kind or a kind derived
// from it. String tables write every value with one decimal; monoblock
// tables open with the monoblock number and write the others in full.
struct TInputTable {
    const char *Title;
    TItemClass Kind;
    std::vector<std::string> Columns;
    bool Monoblock;
};

const std::vector<TInputTable> &InputTables()
{
    static const std::vector<TInputTable> tables = {
        {"String Voltage",
         &TDeviceInputStringVoltage::StaticClass(),
         {"FloatLimitLow", "FloatLimitHigh", "ChgLimitLow", "ChgLimitHigh", "DchgLimitLow", "DchgLimitHigh",
          "MBVariationLimit"},
         false},
        {"String Current",
         &TDeviceInputCurrent::StaticClass(),
         {"FloatLimitLow", "FloatLimitHigh", "ChgLimitLow", "ChgLimitHigh", "DchgLimitLow", "DchgLimitHigh",
          "DischargeThreshold"},
         false},
        {"String Temperature",
         &TDeviceInputAmbientTemperature::StaticClass(),
         {"FloatLimitLow", "FloatLimitHigh", "ChgLimitLow", "ChgLimitHigh", "DchgLimitLow", "DchgLimitHigh"},
         false},
        {"Monoblock Voltage",
         &TDeviceInputMonoblockVoltage::StaticClass(),
         {"MBNum", "FloatLimitLow", "FloatLimitHigh", "ChgLimitLow", "ChgLimitHigh", "DchgLimitLow", "DchgLimitHigh"},
         true},
        {"Monoblock Impedance",
         &TDeviceInputImpedance::StaticClass(),
         {"MBNum", "FloatLimitLow", "FloatLimitHigh", "ChgLimitLow", "ChgLimitHigh", "DchgLimitLow", "DchgLimitHigh",
          "Baseline", "LimitPercent", "Limit"},
         true},
        {"Monoblock Post Temperature",
         &TDeviceInputMBPostTemp::StaticClass(),
         {"MBNum", "FloatLimitLow", "FloatLimitHigh", "ChgLimitLow", "ChgLimitHigh", "DchgLimitLow", "DchgLimitHigh"},
         true},
    };
    return tables;
}

std::string OneDecimal(float value)
{
    std::array<char, 64> buffer;
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), double(value), std::chars_format::fixed, 1);
    return std::string(buffer.data(), result.ptr);
}

// The single-precision value in the general form of 15 digits; the marker
// of an unset limit reads "null".
std::string FullValue(float value)
{
    const std::string text = KroFloatToStr(double(value));
    return text == "-1000000" ? "null" : text;
}

std::string Row(const TDeviceInput &input, const TInputTable &table)
{
    std::string row;
    for (std::size_t i = 0; i < table.Columns.size(); ++i) {
        const TVariant value = input.GetFieldByName(table.Columns[i]);
        if (i > 0)
            row += ',';
        if (!table.Monoblock)
            row += OneDecimal(value.AsSingle());
        else if (i == 0)
            row += std::to_string(value.AsInteger());
        else
            row += FullValue(value.AsSingle());
    }
    return row;
}

} // namespace

std::string TDeviceInputsToCSV::ToText(const std::string &title, const TDeviceInputs &inputs) const
{
    std::vector<int> strings;
    for (const TDeviceInput *input : inputs.Records()) {
        const int number = input->GetMBStringNum();
        if (number != 0 && std::ranges::find(strings, number) == strings.end())
            strings.push_back(number);
    }

    std::string text = title + "\n";
    for (const int number : strings) {
        for (const TInputTable &table : InputTables()) {
            std::vector<std::string> rows;
            for (const TDeviceInput *input : inputs.Records())
                if (input->GetMBStringNum() == number && input->ItemClass()->InheritsFrom(table.Kind))
                    rows.push_back(Row(*input, table));
            text += std::string(table.Title) + " (" + std::to_string(rows.size()) + ")\n";
            for (std::size_t i = 0; i < table.Columns.size(); ++i)
                text += (i > 0 ? "," : "") + table.Columns[i];
            text += "\n";
            for (const std::string &row : rows)
                text += row + "\n";
            text += "\n";
        }
    }
    return text;
}

void TDeviceInputsToCSV::WriteHtml(const std::string &fileName, const std::string &title,
                                   const TDeviceInputs &inputs) const
{
    const std::string text = ToText(title, inputs);
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file)
        throw EInOutError("Cannot write the file " + fileName);
}

} // namespace veltoutils
