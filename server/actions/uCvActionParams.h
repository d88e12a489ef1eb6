#pragma once

#include "KroShare/uIntegerList.h"
#include "server/settings/uServerNamespace.h"

#include <string>
#include <string_view>

namespace server {

// The data texts of the action queue's actions, as comma text (see
// ReadCommaText).

// A controller and a flag: "<id>,<flag>", the flag -1 for true and 0 for
// false.
struct TActnGetEventsParams {
    int ID = 0;
    bool Flag = false;
};
std::string EncodeActnGetEventsParams(int id, bool flag);
// The flag reads as a number (0 false) or a boolean word. A missing field or
// an unreadable value raises EActionParamDecode.
TActnGetEventsParams DecodeActnGetEventsParams(std::string_view text);

// A log clean-up: "<age in seconds>,<file mask>".
struct TActnLogCleanParams {
    int Age = 0;
    std::string Mask;
};
std::string EncodeActnLogCleanParams(int age, std::string_view mask);
// An unreadable age raises EConvertError, a missing field EListError.
TActnLogCleanParams DecodeActnLogCleanParams(std::string_view text);

// A memory-download request: "<controller>,<string>,<Y|N>,<types>", -2
// meaning every controller or string, Y deleting the memories after the
// download, the memory types joined by "." (empty for none).
struct TActnStartMemoryDownloads {
    int ControllerID = 0;
    int StringNumber = 0;
    TIntegerList MemoryTypes;
    bool DeleteMemories = false;
};
std::string EncodeActnStartMemoryDownloads(int controllerId, int stringNumber, const TIntegerList &memoryTypes,
                                           bool deleteMemories);
// Exactly four fields; anything unreadable raises EActionParamDecode.
TActnStartMemoryDownloads DecodeActnStartMemoryDownloads(std::string_view text);

} // namespace server
