/*
 * Cuts a header into views of the caller's own text, which must outlive the returned parts; an
 * empty header gives one empty part.
 */
#include "model/rules/uMeasurementLogColumn.h"

namespace model {

std::vector<std::string_view> SplitMeasurementLogColumn(std::string_view header)
{
    const char delimiter = header.find(':') != std::string_view::npos ? ':' : '|';
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = header.find(delimiter);
        parts.push_back(header.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        header.remove_prefix(at + 1);
    }
}

} // namespace model
