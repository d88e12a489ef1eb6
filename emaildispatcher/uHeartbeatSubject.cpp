#include "emaildispatcher/uHeartbeatSubject.h"

#include "services/uEmailConfiguration.h"

#include <cmath>

namespace emaildispatcher {

std::string HeartbeatSubject(const std::string &kind, const TEmailConfiguration &configuration, TDateTime now)
{
    const auto days = static_cast<long long>(std::floor(now - EncodeDate(2000, 1, 1)));
    return kind + " " + configuration.Company + "-" + configuration.Facility + "-" + configuration.CountryCode + " (" +
           std::to_string(days) + ")" + " (" + FormatDateTime("dd-mm-yy", now) + ")";
}

} // namespace emaildispatcher
