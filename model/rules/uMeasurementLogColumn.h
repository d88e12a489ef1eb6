#pragma once

#include <string_view>
#include <vector>

#include "model/uModelNamespace.h"

namespace model {

// The parts of a column header of an R3302 measurement log: the header names
// its quantity as "<sh_id>:<type>[:<sub>]" or "<sh_id>|<type>[|<sub>]". It is
// split at ":" when it holds one, else at "|"; the parts are not checked.
// The memory download's grid reader and TR3302DownloadParser both split
// their headers here, so the two read the same forms.
std::vector<std::string_view> SplitMeasurementLogColumn(std::string_view header);

} // namespace model
