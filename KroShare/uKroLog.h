#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace kroshare {

enum TKroLogType : std::uint8_t {
    kltDebug = 0,
    kltException = 1,
    kltVerbose = 2,
    kltNormal = 3,
    kltError = 4,
    kltOutputDebugString = 5,
};

// A set of levels.
class TKroLogTypes {
public:
    constexpr TKroLogTypes() = default;
    constexpr TKroLogTypes(std::initializer_list<TKroLogType> levels)
    {
        for (TKroLogType level : levels)
            FBits |= Bit(level);
    }
    static constexpr TKroLogTypes All()
    {
        return {kltDebug, kltException, kltVerbose, kltNormal, kltError, kltOutputDebugString};
    }

    constexpr bool Contains(TKroLogType level) const { return (FBits & Bit(level)) != 0; }
    constexpr void Include(TKroLogType level) { FBits |= Bit(level); }
    constexpr void Exclude(TKroLogType level) { FBits &= static_cast<std::uint8_t>(~Bit(level)); }
    constexpr bool operator==(const TKroLogTypes &) const = default;

private:
    static constexpr std::uint8_t Bit(TKroLogType level) { return static_cast<std::uint8_t>(1u << level); }
    std::uint8_t FBits = 0;
};

// The level's name as the log file shows it, always 9 characters.
const char *KroLogTypeName(TKroLogType level);

// Every function here is thread-safe: the sink, the mask, the log switch and
// the console switch are process-wide atomics, the rewind buffer has its own
// lock.

// The receiver of every entry that passes the level mask. Entries read
// reserved tag (always empty) + TAB + thread name + TAB + message. A sink is
// called on each thread that logs, from many at once; a thread that read the
// old sink just before it was replaced may still call it once, which a
// plain function survives.
using TKroLogSink = void (*)(const std::string &entry, TKroLogType level);
void KroLogSetSink(TKroLogSink sink);

// The process-wide level mask; all levels at start. Exception entries pass
// whatever the mask says.
void KroLogSetMask(TKroLogTypes mask);
TKroLogTypes KroLogMask();

// The switch of KroLog, on at start: while it is off KroLog writes nothing,
// on any thread and at any level, and keeps nothing for a later rewind (the
// disk-space watch turns it off when the disk fills).
void KroLogSetEnabled(bool enabled);
bool KroLogEnabled();

void KroLog(std::string_view message, TKroLogType level = kltNormal);
void KroLogExcept(const std::exception &e, std::string_view where);

// Keeps the last n entries; logging an exception replays those not yet
// replayed, so the lines leading up to a failure reach the file even when
// their level is masked. n = 0 switches the buffer off.
// n is capped at MaxRewindLength, since it comes from a settings file.
inline constexpr int MaxRewindLength = 100000;
void KroLogSetRewindLength(int n);
void KroLogToBuffer(std::string_view line);

// Console programs also echo exceptions and KroSystem messages to standard
// output.
void KroLogSetConsole(bool isConsole);
void KroSystem(std::string_view message);

// One entry in the operating system's log under the program's name.
void LogToOSLog(std::string_view application, std::string_view text, bool isError);

} // namespace kroshare
