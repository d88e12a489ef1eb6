#pragma once

#include <string>
#include <string_view>

// How a file name the server sends may be taken before it becomes the name
// of a local file.
enum class TServerFileName {
    // A path on the server: only its file-name part is kept (a report
    // item's Filename).
    FileNamePart,
    // Must already be a plain name: a name holding a folder separator is
    // refused (the names of an export job's FileNameList).
    PlainName,
};

// The plain local file name for a name from the server, which can neither
// leave the folder it is joined to nor name the folder itself. An empty
// name, "." or "..", and in the PlainName form a name holding "/" or "\",
// raise Exception with a message naming it.
std::string LocalNameOfServerFile(std::string_view name, TServerFileName form);
