#include "importexport/uImportFileName.h"

namespace importexport {

namespace fs = std::filesystem;

std::string ImportBaseName(std::string_view fileName)
{
    const std::size_t last = fileName.find_last_of("/\\:");
    return std::string(last == std::string_view::npos ? fileName : fileName.substr(last + 1));
}

fs::path ResolveImportFile(std::string_view fileName, const fs::path &importFolder)
{
    const std::string name = ImportBaseName(fileName);
    if (name.empty() || name == "." || name == "..")
        throw EImportFileName("Invalid import file name:" + std::string(fileName));
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(importFolder, error);
    const fs::path candidate = folder / name;
    const fs::path resolved = fs::canonical(candidate, error);
    if (error)
        throw EImportFileName("Import file not found:" + name);
    if (resolved.parent_path() != folder || !fs::is_regular_file(resolved, error))
        throw EImportFileName("Not an import file:" + name);
    return resolved;
}

} // namespace importexport
