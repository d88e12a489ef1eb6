#include "client/foundation/uServerFileNames.h"

#include "KroShare/uKroExceptions.h"

using namespace kroshare;

std::string LocalNameOfServerFile(std::string_view name, TServerFileName form)
{
    // The server runs on either kind of system: both separators count.
    const auto separator = name.find_last_of("/\\");
    if (form == TServerFileName::FileNamePart && separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    const bool plain = name.find_first_of("/\\") == std::string_view::npos;
    // A NUL would end the name early in the system's calls.
    if (name.empty() || name == "." || name == ".." || !plain || name.find('\0') != std::string_view::npos)
        throw Exception("The file name \"" + std::string(name) + "\" from the server cannot be used for a local file.");
    return std::string(name);
}
