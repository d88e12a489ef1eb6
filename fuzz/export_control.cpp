// A client's export control text as the exporter reads it: the request it
// asks for, then the detail files planned from it against a few data
// headers per string. A period that reads is bounded, so the plan is too.

#include "fuzz/FuzzSupport.h"
#include "importexport/uExportControl.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace importexport;

namespace {

constexpr int MaxExportDays = 40;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const TFuzzFolder folder;
    const std::string file = folder.Write("control.ini", std::string_view(reinterpret_cast<const char *>(data), size));
    ReadExportControlRequestId(file);
    TExportControlRequest request;
    try {
        request = ReadExportControlRequest(file, MaxExportDays);
    } catch (const EExportControl &) {
        return 0;
    }
    Require(!(request.End < request.Start), "End never lies before Start");
    Require(request.End - request.Start <= MaxExportDays, "the period is bounded");
    const auto details = PlanControlRequestDetails(request, [&](int, TDateTime from, TDateTime) {
        return THeaderStartTimes{{from, from + 0.5, from}, {from + 0.25}};
    });
    const std::size_t perDay = 2 + request.StringNumbers.size();
    Require(details.size() <= 2 + request.StringNumbers.size() * 2 + (MaxExportDays + 2) * perDay,
            "the plan is bounded by the period and the strings");
    return 0;
}
