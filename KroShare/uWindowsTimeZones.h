#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kroshare {

// Controllers and clients name time zones either by the Windows standard
// name ("GMT Standard Time") or by the IANA name ("Europe/London"); the
// time-zone library knows only the latter. Each Windows zone stands for one
// IANA zone, the one whose rules it follows in its main region.
struct TWindowsTimeZone {
    std::string_view WindowsName;
    std::string_view IanaName;
};

// Every Windows standard zone name with its IANA zone; each IANA zone
// appears once. Constant data: any thread may read it.
std::span<const TWindowsTimeZone> WindowsTimeZones();

// The IANA zone of a Windows standard name, letter case ignored; empty when
// the name is not one.
std::string IanaZoneOfWindowsZone(std::string_view windowsName);

// The Windows standard name of an IANA zone or of a link to one in the
// machine's zone database ("Asia/Calcutta" for "Asia/Kolkata"); empty when
// no Windows zone stands for it.
std::string WindowsZoneOfIanaZone(std::string_view ianaName);

} // namespace kroshare
