#pragma once

#include "KroShare/uFbStatement.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// The condition of an aggregate query (TVeltoServerOODB::ExecSQLAggregate):
// a WHERE text written with property names and ":NAME" parameters, and the
// values bound to them; an empty text selects nothing to run.
struct TSqlWhere {
    std::string Text;
    TFbParams Params;
};

} // namespace server
