/*
 * Builds a CSV file line by line from columns that are declared first and cells that are set per
 * row. AddColumn calls come before the first StartRow, which writes the header lines and freezes
 * the columns; then StartRow, SetColumn and EndRow repeat for each row, and Close ends the file.
 * FCells runs parallel to FColumns, so a column's index is its cell's index as well.
 */
#include "model/exports/uExporterCSVFileWriter.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace model {

namespace {

// TDateTime of 1 January 1970.
constexpr double UnixEpoch = 25569.0;

[[noreturn]] void RaiseFileError(const char *what, const std::string &path, int error)
{
    throw EInOutError(std::string(what) + " \"" + path + "\". " + std::strerror(error));
}

// The sub-column 0 is left out: 12, 5, 0 gives "12|5" and 12, 5, 2 gives "12|5|2".
std::string KeysText(int key1, int key2, int key3)
{
    std::string text = std::to_string(key1) + "|" + std::to_string(key2);
    if (key3 > 0)
        text += "|" + std::to_string(key3);
    return text;
}

} // namespace

TExporterCSVFileWriter::TExporterCSVFileWriter(const std::string &path)
    : FPath(path), FFile(path, std::ios::binary | std::ios::trunc)
{
    if (!FFile)
        RaiseFileError("Cannot create file", FPath, errno);
}

bool TExporterCSVFileWriter::AddColumn(const std::string &caption, int key1, int key2, int key3)
{
    if (FHeaderWritten || FColumns.size() >= MaxColumns)
        return false;
    FColumns.push_back({caption, key1, key2, key3});
    return true;
}

int TExporterCSVFileWriter::FindColumn(int key1, int key2, int key3) const
{
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
        const TColumn &column = FColumns[i];
        if (column.Key1 == key1 && column.Key2 == key2 && column.Key3 == key3)
            return static_cast<int>(i);
    }
    return -1;
}

void TExporterCSVFileWriter::StartRow(TDateTime time)
{
    FRowTime = time;
    // The header must come before the first row, and from here on AddColumn refuses, so the cells
    // sized below match the columns for the rest of the file.
    if (!FHeaderWritten)
        WriteHeader();
    FCells.assign(FColumns.size(), std::string());
}

void TExporterCSVFileWriter::SetColumn(int key1, int key2, const std::string &text, int key3)
{
    // Cells exist from the first StartRow on.
    const int column = FindColumn(key1, key2, key3);
    if (column >= 0 && static_cast<std::size_t>(column) < FCells.size())
        FCells[static_cast<std::size_t>(column)] = text;
}

// A row time of 25569.5 is half a day after the epoch: 0.5 * 86400 gives 43200, written as the
// first field.
void TExporterCSVFileWriter::EndRow()
{
    // Halves round to even, as the system has always written them.
    const double seconds = std::nearbyint((FRowTime.Value - UnixEpoch) * 86400.0);
    std::vector<std::string> fields;
    fields.reserve(FCells.size() + 1);
    fields.push_back(std::to_string(static_cast<long long>(seconds)));
    fields.insert(fields.end(), FCells.begin(), FCells.end());
    WriteLine(fields);
}

void TExporterCSVFileWriter::WriteHeader()
{
    // The time column has no keys, so the first line starts with an empty field.
    std::vector<std::string> keys{std::string()};
    std::vector<std::string> captions{"Timestamp"};
    for (const TColumn &column : FColumns) {
        keys.push_back(KeysText(column.Key1, column.Key2, column.Key3));
        captions.push_back(column.Caption);
    }
    WriteLine(keys);
    WriteLine(captions);
    FHeaderWritten = true;
}

void TExporterCSVFileWriter::WriteLine(const std::vector<std::string> &fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += CsvCell(fields[i]);
    }
    line += "\r\n";
    FFile << line;
    if (!FFile)
        RaiseFileError("Cannot write file", FPath, errno);
}

void TExporterCSVFileWriter::Close()
{
    // Buffered data may reach the disk only now, so a full disk can show up first at this point.
    FFile.close();
    if (!FFile)
        RaiseFileError("Cannot write file", FPath, errno);
}

} // namespace model
