#pragma once

#include "KroShare/uFbClient.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

namespace adminutility {

// Copies raw tables of a database into text files for the support summary:
// a table C_<n> as quoted lines under a header of its class's field names,
// and the row counts of the first 79 tables with their class names. Tables
// are named only from their number; names come from the catalogue. Each
// statement runs in a transaction of its own. Engine errors reach the
// caller, and a file is written only once its contents are complete.
class TCvDatabaseTableDump {
public:
    static constexpr int CountedTables = 79;

    // `database` is used as given (the callers pass "localhost:" and the file).
    explicit TCvDatabaseTableDump(std::string database);

    void Connect(const std::string &user, const std::string &password);

    // The row count of C_<n>.
    std::int64_t GetTableCount(int n);
    // The class name of table n; empty when the catalogue has no row for it.
    std::string GetMetaName(int n);
    // Appends "Primary Key", then the field names of class n.
    void GetColumnNames(int n, std::vector<std::string> &list);

    // One line "<class>=<count>" per table 1 to 79, each table counted once.
    void DumpTableCount(const std::string &filePath);
    // C_<n> with every value as "\"<text>\"," (quotes inside left as they
    // are), under the header line when `header` is set; replaces the file.
    void DumpTable(int n, const std::string &filePath, bool header);

private:
    TFbAttachment &Database();

    const std::string FDatabase;
    std::optional<TFbAttachment> FAttachment;
};

} // namespace adminutility
