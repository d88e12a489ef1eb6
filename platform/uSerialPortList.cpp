#include "platform/uSerialPortList.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <tuple>

namespace platform {

namespace fs = std::filesystem;

namespace {

struct TPortEntry {
    std::string prefix;
    int number;
    std::string name;
};

// Splits "ttyUSB12" into "ttyUSB" and 12; false when the name has no number.
bool SplitNumber(std::string_view name, std::string_view prefix, int &number)
{
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return false;
    const std::string_view digits = name.substr(prefix.size());
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return result.ec == std::errc() && result.ptr == digits.data() + digits.size();
}

// The UART type the 8250 driver reports; 0 means no UART at that address.
bool IsRealUart(const fs::path &folder)
{
    std::ifstream in(folder / "type", std::ios::binary);
    std::array<char, 16> text{};
    in.read(text.data(), text.size());
    int type = 0;
    const char *end = text.data() + in.gcount();
    return std::from_chars(text.data(), end, type).ec == std::errc() && type != 0;
}

bool HasDevice(const fs::path &folder)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(folder / "device", ec));
}

} // namespace

std::vector<std::string> SerialPortNames(const std::string &ttyClassFolder)
{
    std::vector<TPortEntry> uarts;
    std::vector<TPortEntry> adapters;
    std::error_code ec;
    for (fs::directory_iterator it(ttyClassFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry &entry = *it;
        const std::string name = entry.path().filename().string();
        int number = 0;
        if (SplitNumber(name, "ttyS", number)) {
            if (IsRealUart(entry.path()))
                uarts.push_back({"COM", number, "COM" + std::to_string(number + 1)});
        } else if (SplitNumber(name, "ttyUSB", number) || SplitNumber(name, "ttyACM", number)) {
            if (HasDevice(entry.path()))
                adapters.push_back({name.substr(0, 6), number, "/dev/" + name});
        }
    }
    const auto byPrefixAndNumber = [](const TPortEntry &a, const TPortEntry &b) {
        return std::tie(a.prefix, a.number) < std::tie(b.prefix, b.number);
    };
    std::sort(uarts.begin(), uarts.end(), byPrefixAndNumber);
    std::sort(adapters.begin(), adapters.end(), byPrefixAndNumber);
    std::vector<std::string> names;
    for (const auto *list : {&uarts, &adapters})
        for (const TPortEntry &port : *list)
            names.push_back(port.name);
    return names;
}

} // namespace platform
