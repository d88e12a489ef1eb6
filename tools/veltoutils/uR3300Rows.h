#pragma once

#include "tools/veltoutils/uDatabaseConnection.h"

#include <optional>
#include <string>
#include <vector>

namespace veltoutils {

// One monitor as the console's connection tools hold it: the monitor row
// and what exists of its connection record's levels. Flags and texts are
// as stored ("Y"/"N"); a level that is missing leaves its fields empty or 0.
struct TR3300 {
    int R3300ID = 0;
    std::string Sitename;
    std::string Deleted;
    int ConnectionInfoId = 0;
    bool HasBaseConnectionInfo = false;
    std::string BaseConnectionInfoEnabled;
    std::string BaseConnectionInfoDeleted;
    bool HasSocketConnectionInfo = false;
    std::string SocketConnectionInfoHost;
    int SocketConnectionInfoPort = 0;
    bool HasSerialConnectionInfo = false;
    int SerialConnectionInfoPort = 0;
    int SerialConnectionInfoBaud = 0;
};

// Appends every monitor (or the one of the key; none when no monitor has
// it) in the order the table gives, each with its connection record's base
// row and, with levels, its socket and serial rows. Tables and columns come
// from the catalogue; each statement is a query of its own.
void LoadR3300s(TDatabaseConnection &database, std::optional<int> key, bool levels, std::vector<TR3300> &rows);

} // namespace veltoutils
