#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kroshare {

// The text of a memory download mode (0 "Charge" ... 5 "Mapping"); empty
// text for any other number.
std::string MemoryDownloadModeAsString(int mode);

// Event state codes: three characters, compared with regard to case, a
// letter and two spaces except "ACK".
inline constexpr std::string_view EventStateN = "N  ";
inline constexpr std::string_view EventStateH = "H  ";
inline constexpr std::string_view EventStateS = "S  ";
inline constexpr std::string_view EventStateACK = "ACK";
inline constexpr std::string_view EventStateD = "D  ";
inline constexpr std::string_view EventStatex = "x  ";
inline constexpr std::string_view EventStateA = "A  ";
inline constexpr std::string_view EventStateP = "P  ";
inline constexpr std::string_view EventStateL = "L  ";
inline constexpr std::string_view EventStatei = "i  ";
inline constexpr std::string_view EventStatec = "c  ";
inline constexpr std::string_view EventStateC = "C  ";
inline constexpr std::string_view EventStatet = "t  ";
inline constexpr std::string_view EventStateT = "T  ";
inline constexpr std::string_view EventStateb = "b  ";
inline constexpr std::string_view EventStateB = "B  ";
inline constexpr std::string_view EventStateE = "E  ";
inline constexpr std::string_view EventStateF = "F  ";

inline constexpr std::array<std::string_view, 18> EventStateCodes{
    EventStateN, EventStateH, EventStateS, EventStateACK, EventStateD, EventStatex,
    EventStateA, EventStateP, EventStateL, EventStatei,   EventStatec, EventStateC,
    EventStatet, EventStateT, EventStateb, EventStateB,   EventStateE, EventStateF,
};

bool EventStateModeExists(std::string_view code);

// "Active", "Pending..." and "History" for "A  ", "P  " and "H  "; any
// other code unchanged.
std::string EventStateModeToName(std::string_view code);

// Messages that the server and the clients share.
inline constexpr std::string_view SServerCommunicationError =
    "Unable to communicate with battery monitor due to server error.";
inline constexpr std::string_view SUsernameDoesNotExist = "Username does not exist.";
inline constexpr std::string_view SIncorrectPassword = "Incorrect password.";

// The administrator: the shared account that the server's security seeding
// creates on a new database at level Admin. The server keeps its name and
// access level and refuses to delete it; user names are held in upper case,
// and this one is compared exactly.
inline constexpr std::string_view AdministratorUserName = "GLOBAL";

} // namespace kroshare
