#include "KroShare/uCvVeltoLog.h"

#include <atomic>
#include <string>

namespace kroshare {

namespace {

std::atomic<bool> Enabled{true};

TKroLogType LevelOf(TLogMsgType type)
{
    return static_cast<TKroLogType>(type);
}

} // namespace

void VeltoLogSetEnabled(bool enabled)
{
    Enabled.store(enabled);
}

bool VeltoLogEnabled()
{
    return Enabled.load();
}

void Log(int r3300Id, std::string_view message, TLogMsgType type)
{
    if (!Enabled.load())
        return;
    std::string text = "BM System: R3300ID=" + std::to_string(r3300Id) + "\r\n";
    text += message;
    KroLog(text, LevelOf(type));
}

void Log(std::string_view message, TLogMsgType type)
{
    if (!Enabled.load())
        return;
    KroLog(message, LevelOf(type));
}

void Log(std::string_view text, std::string_view source, int id, TLogMsgType type)
{
    if (!Enabled.load())
        return;
    std::string line(source);
    line += ": ID=" + std::to_string(id) + "\r\n";
    line += text;
    KroLog(line, LevelOf(type));
}

} // namespace kroshare
