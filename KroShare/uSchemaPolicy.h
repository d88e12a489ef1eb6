#pragma once

#include <chrono>

namespace kroshare {

// What the process's first connection does about a database whose tables
// are not all there. The monitoring server builds them (as do the test
// fixtures and benchmarks that stand in for it); every other program of the
// system waits for the server to have built them and builds nothing itself,
// so that programs started beside the server on a new database never build
// the same tables at once. A waiting program logs one line, looks again
// every half second and fails its connection once Timeout has passed
// without the tables (at once with a Timeout of 0).
struct TSchemaPolicy {
    bool Build = true;
    std::chrono::milliseconds Timeout{0};

    static TSchemaPolicy Await(std::chrono::milliseconds timeout) { return {false, timeout}; }
};

// The programs' default wait for the monitoring server's first start on a
// new database.
inline constexpr std::chrono::seconds DefaultSchemaWait{300};

} // namespace kroshare
