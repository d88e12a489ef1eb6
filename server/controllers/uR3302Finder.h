#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the R3302 finder learns of one controller that answered its query.
struct TR3302FinderResult {
    std::string IpAddress;
    int PortNumber = 80;  // 80 or 443: the port asked last
    std::string Sitename;
    int PlatformId = -1;  // -1: unknown
};

// The service query the finder broadcasts on UDP port 5353: a standard DNS
// query (id 0, one question) for the PTR records of _http._tcp.local, class IN.
std::vector<std::uint8_t> BuildR3302Query();

// Whether a reply to the query comes from an R3302: its bytes, read as text,
// hold "R3302" anywhere (case-sensitive).
bool IsR3302Reply(const std::vector<std::uint8_t> &reply);
