#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// The text of a file, read whole; a file that cannot be read raises, naming
// it, rather than reading as empty text.
inline std::string FileText(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The checked-in expected file of the name in a test folder of the source
// tree ("reports/falwick/tests"), found through VELTO_SOURCE_DIR.
inline std::string ExpectedFile(const std::string &folder, const std::string &name)
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    return FileText(std::filesystem::path(source ? source : ".") / folder / name);
}
