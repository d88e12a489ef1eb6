#pragma once

#include <string>
#include <vector>

class TScratchDatabase;

// The first column of every row the query answers on the database, each
// value trimmed, in the query's order; in a transaction of its own, so a
// test reads what a program under test has committed.
std::vector<std::string> DatabaseColumn(const TScratchDatabase &database, const std::string &sql);
