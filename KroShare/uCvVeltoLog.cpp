#include "KroShare/uCvVeltoLog.h"

#include <string>

namespace {

TKroLogType LevelOf(TLogMsgType type)
{
    return static_cast<TKroLogType>(type);
}

} // namespace

void Log(int r3300Id, std::string_view message, TLogMsgType type)
{
    std::string text = "BM System: R3300ID=" + std::to_string(r3300Id) + "\r\n";
    text += message;
    KroLog(text, LevelOf(type));
}

void Log(std::string_view message, TLogMsgType type)
{
    KroLog(message, LevelOf(type));
}

void Log(std::string_view text, std::string_view source, int id, TLogMsgType type)
{
    std::string line(source);
    line += ": ID=" + std::to_string(id) + "\r\n";
    line += text;
    KroLog(line, LevelOf(type));
}
