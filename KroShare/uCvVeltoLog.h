#pragma once

#include "KroShare/uKroLog.h"

#include <string_view>

namespace kroshare {

// The product's log levels; each maps to the TKroLogType of the same number.
enum TLogMsgType { ltDebug = 0, ltException = 1, ltVerbose = 2, ltNormal = 3, ltError = 4 };

// The product log switch, on at start: while it is off the Log calls write
// nothing (the disk-space watch turns it off when the disk fills). A
// process-wide atomic: any thread may switch it and log at once.
void VeltoLogSetEnabled(bool enabled);
bool VeltoLogEnabled();

// "BM System: R3300ID=<id>" CR LF message.
void Log(int r3300Id, std::string_view message, TLogMsgType type);
void Log(std::string_view message, TLogMsgType type);
// source + ": ID=<id>" CR LF text.
void Log(std::string_view text, std::string_view source, int id, TLogMsgType type);

} // namespace kroshare
