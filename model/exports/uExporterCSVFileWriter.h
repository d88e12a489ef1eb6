#pragma once

#include "KroShare/uKroDateTime.h"
#include "model/uModelNamespace.h"

#include <fstream>
#include <string>
#include <vector>

namespace model {

// A CSV file of measurements: one column per measured quantity, one row per
// point in time. Lines end in CR LF, fields are separated by commas, and a
// field holding a comma, a double quote or a line break is quoted.
//
//   ,12|5,12|5|1,12|5|2,12|5|3            keys of each column
//   Timestamp,Cell 1,Cell 1 Min,...       captions
//   1718000000,2.13,2.1,2.2,2.15          seconds since 1970, cells
//
// A column is known by three keys: the input's scope-hierarchy id, its
// measurement type id and a sub-column (0 the value, 1 minimum, 2 maximum,
// 3 average). The header lines are written with the first row; a file
// that receives no row stays empty.
class TExporterCSVFileWriter {
public:
    static constexpr int MaxColumns = 4096;

    // Creates the file (emptying one that exists); EInOutError when it
    // cannot be created.
    explicit TExporterCSVFileWriter(const std::string &path);

    // False, and nothing added, once the header lines are written or when
    // MaxColumns columns are taken. Keys need not be unique: values go to
    // the first column with their keys.
    bool AddColumn(const std::string &caption, int key1, int key2, int key3);

    // Starts a row for the time, which is written as whole seconds since
    // 1 January 1970 without any zone conversion; every cell starts empty.
    void StartRow(TDateTime time);
    // Sets the cell of the first column with the keys; nothing when none has them.
    void SetColumn(int key1, int key2, const std::string &text, int key3);
    // Writes the row. EInOutError when the file cannot be written.
    void EndRow();

    // Writes what is buffered and closes the file; EInOutError when that
    // fails. Destroying the writer closes it without a report.
    void Close();

private:
    struct TColumn {
        std::string Caption;
        int Key1;
        int Key2;
        int Key3;
    };

    int FindColumn(int key1, int key2, int key3) const;
    void WriteHeader();
    void WriteLine(const std::vector<std::string> &fields);

    std::string FPath;
    std::ofstream FFile;
    std::vector<TColumn> FColumns;
    std::vector<std::string> FCells;
    TDateTime FRowTime;
    bool FHeaderWritten = false;
};

} // namespace model
