#pragma once

#include <string>
#include <string_view>

namespace kroshare {

// True when one command-line argument, lower-cased, equals `switchName`
// (given in lower case, such as "-debug").
bool CommandLineParameterSet(std::string_view switchName);

// The machine's serial ports as comma text ("COM1,COM2,/dev/ttyUSB0").
std::string GetSerialPortNames();

enum class TFolderType {
    PrivateUserData = 0,
    PrivateAppDataLocal = 1,
    PrivateAppDataRoaming = 2,
    PublicUserData = 3,
    PublicAppData = 4,
    TemporaryData = 5,
    ProgramFiles = 6,
    PrivateUserDocuments = 7,
};

// The folder of the given kind without a trailing "/"; empty text when it
// cannot be determined.
std::string GetFolder(TFolderType kind);

// A folder that replaces the user's documents folder for
// PrivateUserDocuments; empty text removes the override.
void SetFolderDocumentOverride(const std::string &path);

// The temporary folder without a trailing "/".
std::string GetLongTempPath();

// 1 turns GetCallStack on for the whole process (the server sets it from a
// setting); any other value turns it off, as it is at start.
void SetCallStackMethod(int method);

// The calling thread's stack, one frame per line, when the call-stack
// method is 1; otherwise "GetCallStack not enabled".
std::string GetCallStack();

} // namespace kroshare
