#pragma once

#include "KroShare/uKroThread.h"
#include "reportserver/uReportServerNamespace.h"

#include <chrono>

namespace server {
class TServerServices;
} // namespace server

namespace reportserver {

// How long the slow walk waits: before it starts, and after each header.
// Tests shorten them, so that they need not wait a minute.
struct TReportDataGeneratorPauses {
    std::chrono::milliseconds First = std::chrono::seconds(60);
    std::chrono::milliseconds AfterHeader = std::chrono::seconds(1);
};

// Walks every stored discharge data header once and brings the discharge
// summaries of the string-voltage inputs of the stored, not deleted
// controllers up to date: plain headers become summary headers under new
// keys, summaries of an older evaluation are evaluated again. Slowly (a
// minute's pause, then one header a second) unless at full speed. The
// thread has its own item access and engine and shares nothing in memory
// but the services its engine is made over.
//
// The owner creates and destroys it, one call at a time; the destructor
// asks the walk to stop (a header under work is finished) and waits.
class TReportDataGenerator {
public:
    // Starts the thread at once. The process's item access pool must have
    // an entry free for it, and it and the services must outlive the object.
    TReportDataGenerator(const TServerServices &services, bool fullSpeed, TReportDataGeneratorPauses pauses = {});
    ~TReportDataGenerator() = default;
    TReportDataGenerator(const TReportDataGenerator &) = delete;
    TReportDataGenerator &operator=(const TReportDataGenerator &) = delete;

private:
    void Execute(TKroThread &thread);
    void Walk(TKroThread &thread);

    // Constant after construction.
    const TServerServices &FServices;
    const bool FFullSpeed;
    const TReportDataGeneratorPauses FPauses;
    // Last, so that it is joined before the rest goes.
    TKroThread FThread;
};

} // namespace reportserver
