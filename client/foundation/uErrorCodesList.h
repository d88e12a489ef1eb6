#pragma once

#include "client/foundation/uErrorCode.h"

#include <string>
#include <string_view>
#include <vector>

// The file beside the client program that explains controller error codes.
inline constexpr const char *ErrorCodesFileName = "ErrorCodes.ini";

// The catalogue of controller error codes with their groups and
// descriptions per controller model, read from ErrorCodes.ini. The sections
// "Error0" to "Error4096" are its entries, in the order of their numbers
// (other sections are ignored); each holds the keys "model", "group",
// "code" and "description". A missing key reads as an empty text, a missing
// file as an empty catalogue.
//
// Not thread-safe: the window thread owns it (the error-code window, the
// measurement tables' hints and the string-detail report modules).
class TErrorCodesList {
public:
    // Loads ErrorCodes.ini from the program folder when it is there.
    TErrorCodesList();
    TErrorCodesList(const TErrorCodesList &) = delete;
    TErrorCodesList &operator=(const TErrorCodesList &) = delete;

    // Replaces the entries by those of the file; their keys continue from
    // the previous load's. The file is read once.
    void LoadFromFile(const std::string &path);

    // Appends, in entry order, the groups of the model (compared exactly)
    // that the list does not hold yet (compared without regard to case).
    void ListGroups(std::string_view model, std::vector<std::string> &list) const;
    // Appends, in entry order, the codes of every entry of the group
    // (compared exactly), whatever its model.
    void ListErrorCodes(std::string_view group, std::vector<std::string> &list) const;
    // The last entry, in entry order, whose code equals the given one
    // without regard to case; nullptr when none does. The callers pass
    // the model of the controller whose reading they explain; the lookup
    // compares the code only.
    const TErrorCode *FindErrorCode(std::string_view model, std::string_view code) const;
    // The description of FindErrorCode's entry; empty when there is none.
    std::string GetErrorDescription(std::string_view model, std::string_view code) const;

    const TErrorCodes &List() const { return FList; }

private:
    TErrorCodes FList;
    // The key of the next entry; it keeps counting across loads.
    int FIndexCounter = 0;
};

// The common monitor error codes as a fixed text: groups of "code,  text"
// lines with an empty line between groups, each line ending with CR LF.
std::string GetErrorCodeList();
