// An R3302 limits document read into limits and string-state thresholds.
// Whatever the text, the reader either fails with one of the system's
// exceptions or gives records whose values are readings, -1000000 for a
// null, or whole numbers where the document has whole numbers.

#include "KroShare/uKroExceptions.h"
#include "fuzz/FuzzSupport.h"
#include "server/controllers/r3302/uJSONToLimits.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace kroshare;
using namespace server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    try {
        TJSONToLimits reader(text, 3);
        reader.Parse();
        for (const TR3302Limit *limit : reader.Limits().Records()) {
            Require(std::isfinite(limit->GetCriticalHigh()) && std::isfinite(limit->GetCriticalLow()) &&
                        std::isfinite(limit->GetWarningHigh()) && std::isfinite(limit->GetWarningLow()),
                    "limits are finite");
            Require(limit->GetVersion() == 0 || limit->GetVersion() == reader.LimitsVersion(),
                    "a limit has no version or the document's");
        }
        for (const TR3302StringStateThreshold *threshold : reader.Thresholds().Records())
            Require(threshold->GetVersion() == reader.LimitsVersion(), "a threshold has the document's version");
    } catch (const Exception &) {
    }
    return 0;
}
