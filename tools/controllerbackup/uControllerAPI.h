#pragma once

#include "KroShare/uKroExceptions.h"
#include "platform/uTlsVerifier.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

using namespace kroshare;

// A request to a controller failed: it could not be reached, its answer was
// not read, or its status was not 200 ("HTTP ERROR:" + status).
KRO_DECLARE_EXCEPTION(EControllerAPI, Exception);

// What the backup reads of a controller's configuration answer.
struct TMonitorInfo {
    std::string Name = "Unknown";
    std::string SoftwareVersion = "Unknown";
    int PlatformId = 0;
};

// The "system_info" object of a configuration answer: "name" and
// "software_version" (blanks trimmed), "Unknown" when absent; "platform_id",
// when absent 1002 for software version "1.0.1", else 0. Raises
// EControllerAPI when the body is not a JSON object.
TMonitorInfo ReadMonitorInfo(std::string_view body);

// One controller's address.
struct TControllerAddress {
    std::string Host;
    int Port = 0;
};

// A line of the extra controller list or of the database list: "host:port"
// split at the first ":", or a host alone, which takes `defaultPort`. Raises
// EControllerAPI when the port is not a whole number.
TControllerAddress SplitControllerLine(std::string_view line, int defaultPort);

struct TControllerAPIOptions {
    // Controllers carry self-signed certificates: unchecked unless switched on.
    platform::TTlsOptions Tls;
    // Each step of a request (connect, handshake, write, read).
    std::chrono::milliseconds Timeout{30000};
    // A backup larger than this is refused rather than held in memory.
    std::size_t MaxResponseSize = std::size_t(256) << 20;
};

// The HTTP(S) client of one controller: port 443 is HTTPS (TLS 1.2), any
// other port plain HTTP. Every request carries "Content-Type:
// application/json" and "X-Velto-Version" with the program's version
// ("Debug" for 0.0.0.0). One connection per request. One thread uses an
// object.
class TControllerAPI {
public:
    TControllerAPI(std::string host, int port, TControllerAPIOptions options = {});

    // "https://host/path" for port 443, else "http://host:port/path".
    std::string BuildURL(const std::string &path) const;

    // GET "api-velto-v1.0/configuration".
    TMonitorInfo GetMonitorInfo();
    // GET the path; with status 200 the body replaces the file, otherwise
    // "HTTP ERROR:" + status is raised and no file is written.
    void Download(const std::string &path, const std::filesystem::path &file);

private:
    // GET the path into FBuffer; answers the status.
    unsigned Get(const std::string &path);

    const std::string FHost;
    const int FPort;
    const TControllerAPIOptions FOptions;
    const std::string FVeltoVersion;
    std::string FBuffer;
};
