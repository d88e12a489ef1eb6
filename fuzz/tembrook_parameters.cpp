// The string history report's parameter section "Tembrook" read as the
// program reads it.

#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "fuzz/FuzzSupport.h"
#include "reports/tembrook/uTembrookParameters.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace kroshare;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const TFuzzFolder folder;
    const std::string fileName =
        folder.Write("params.ini", std::string_view(reinterpret_cast<const char *>(data), size));
    const TIniFile ini(fileName);
    const reports::TTembrookParameters values = reports::ReadTembrookParameters(ini);
    // The chosen strings as the generator takes them.
    TIntegerList strings;
    strings.SetCommaDelimited(values.MBStrings);
    Require(strings.Count() <= static_cast<int>(values.MBStrings.size()) + 1, "at most one string per comma");
    return 0;
}
