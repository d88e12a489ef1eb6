// An R3302 configuration document read into device inputs, strings, string
// details and battery settings. Whatever the text, the reader either fails
// with one of the system's exceptions or gives records that keep the
// document's promises; a second parse appends the document's records again.

#include "KroShare/uKroExceptions.h"
#include "fuzz/FuzzSupport.h"
#include "server/controllers/r3302/uJSONToConfiguration.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace kroshare;
using namespace server;

namespace {

constexpr int Controller = 3;

void CheckRecords(TJSONToConfiguration &reader)
{
    int stringVoltages = 0;
    for (const TDeviceInput *input : reader.DeviceInputs().Records()) {
        Require(input->GetR3300ID() == Controller, "every input belongs to the document's controller");
        Require(input->GetDeviceLevel() >= 1 && input->GetDeviceLevel() <= 4, "every input has a level");
        if (input->GetDeviceLevel() == 2 && input->GetMeasurementTypeId() == 7)
            ++stringVoltages;
    }
    Require(reader.StringDetails().Count() >= stringVoltages, "each string-voltage input has its string detail");
    for (const TR3300MBString *string : reader.Strings().Records()) {
        const bool none = string->GetMBFirst() == -1 && string->GetMBLast() == -1;
        Require(none || (string->GetMBFirst() > 0 && string->GetMBFirst() <= string->GetMBLast()),
                "a string spans its monoblocks or none");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    try {
        TJSONToConfiguration reader(text, Controller);
        reader.Parse();
        CheckRecords(reader);
        const int inputs = reader.DeviceInputs().Count();
        const int settings = reader.BatteryInfoes().Count();
        reader.Parse();
        CheckRecords(reader);
        // The lithium system inputs exist once: only the document's own
        // inputs come again.
        Require(reader.DeviceInputs().Count() <= 2 * inputs, "a second parse adds the document's inputs again");
        Require(reader.BatteryInfoes().Count() == 2 * settings, "a second parse adds the settings again");
    } catch (const Exception &) {
    }
    return 0;
}
