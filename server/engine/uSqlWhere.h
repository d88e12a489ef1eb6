#pragma once

#include "KroShare/uFbStatement.h"

#include <string>

// The condition of an aggregate query (TVeltoServerOODB::ExecSQLAggregate):
// a WHERE text written with property names and ":NAME" parameters, and the
// values bound to them; an empty text selects nothing to run.
struct TSqlWhere {
    std::string Text;
    TFbParams Params;
};
