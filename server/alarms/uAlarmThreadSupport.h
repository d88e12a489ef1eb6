#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uKroClock.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <string>
#include <vector>

namespace server {

// Small pieces the alarm manager's threads share.

// Whole seconds of the foundation's clock since `then`.
inline long WholeSecondsSince(std::chrono::system_clock::time_point then)
{
    using namespace std::chrono;
    return static_cast<long>(duration_cast<seconds>(KroClockNow() - then).count());
}

// A copy of the record, of its own record class, at the end of the list.
inline void AppendCopy(const TItem &record, TItems &target)
{
    TItem &copy = *target.Add(record.ItemClass());
    copy.Assign(record);
    copy.EndUpdate();
}

// Empties a request list however its pass ends: a request is carried out
// at most once.
class TEmptiedOnExit {
public:
    explicit TEmptiedOnExit(std::vector<std::string> &list) : FList(list) {}
    ~TEmptiedOnExit() { FList.clear(); }
    TEmptiedOnExit(const TEmptiedOnExit &) = delete;
    TEmptiedOnExit &operator=(const TEmptiedOnExit &) = delete;

private:
    std::vector<std::string> &FList;
};

} // namespace server
