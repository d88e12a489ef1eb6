#pragma once

// A discharge log as the client's export writes it, and the site structure
// whose string 1 carries the log's columns: what an import stores as one
// discharge per input of string 1.

#include "importexport/tests/SiteStructureFiles.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/inputs/uDeviceInput.h"
#include "model/rules/uRawMeasurementData.h"

#include <cstdint>
#include <filesystem>
#include <string>

using namespace model;

namespace DischargeLogFiles {

inline constexpr int Rows = 30;
// The first row's time, in seconds since 1970, UTC.
inline constexpr std::int64_t FirstTime = 1700000000;

// String 1 of the site structure: its string voltage and both monoblocks,
// under the scope and measurement type of the CSV's columns.
struct TColumn {
    int Scope;
    int MeasurementType;
    int Monoblock;  // 0: the string voltage
};
inline constexpr TColumn Columns[] = {{20, RawStringVoltageType, 0}, {21, 1, 1}, {22, 1, 2}};

// The monoblocks' voltages of a row; the string's is their sum, as the
// importer recalculates it.
inline double BlockValue(int monoblock, int row)
{
    return (monoblock == 1 ? 12.5 : 12.25) - row * 0.0625;
}
inline double ColumnValue(const TColumn &column, int row)
{
    return column.Monoblock == 0 ? BlockValue(1, row) + BlockValue(2, row) : BlockValue(column.Monoblock, row);
}

// A title line, the columns' scope and measurement type, their names, one
// row a minute.
inline std::string DischargeCsv(int rows = Rows, std::int64_t firstTime = FirstTime)
{
    std::string csv = "Discharge log\n";
    for (const TColumn &column : Columns)
        csv += "," + std::to_string(column.Scope) + "|" + std::to_string(column.MeasurementType);
    csv += "\nTime,String 1,Block 1,Block 2\n";
    for (int row = 0; row < rows; ++row) {
        csv += std::to_string(firstTime + row * 60);
        for (const TColumn &column : Columns)
            csv += "," + std::to_string(ColumnValue(column, row));
        csv += "\n";
    }
    return csv;
}

// The record XML an export of the site writes (SiteStructureFiles' layout),
// string 1's inputs carrying the CSV's scopes.
inline void WriteSiteStructure(const std::filesystem::path &file, const std::string &siteName)
{
    TExportXMLWriter writer;
    SiteStructureFiles::FillSiteStructure(writer, siteName);
    TExportItem &item = writer.ExportItem();
    for (TItems *list : {static_cast<TItems *>(&item.GetDeviceInputMonoblockVoltages()),
                         static_cast<TItems *>(&item.GetDeviceInputStringVoltages())})
        for (int i = 0; i < list->Count(); ++i) {
            auto &input = static_cast<TDeviceInput &>(*list->GetItem(i));
            if (input.GetMBStringNum() != 1)
                continue;
            for (const TColumn &column : Columns)
                if (column.Monoblock == input.GetMBNum()) {
                    TItemUpdate bracket(input);
                    input.SetScopeHierarchyId(column.Scope);
                    input.SetMeasurementTypeId(column.MeasurementType);
                }
        }
    writer.SaveToFile(file.string());
}

} // namespace DischargeLogFiles
