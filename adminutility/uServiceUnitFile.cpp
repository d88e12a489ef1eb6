#include "adminutility/uServiceUnitFile.h"

#include "adminutility/uServiceUnitTemplate.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace adminutility {

namespace {

bool IsControl(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7f;
}

bool HasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), IsControl);
}

// systemd expands "%" specifiers in both settings: a "%" of the value is "%%".
std::string WithoutSpecifiers(std::string_view value)
{
    std::string text;
    for (const char c : value) {
        text += c;
        if (c == '%')
            text += '%';
    }
    return text;
}

// A program path as ExecStart's first word: quoted, with "\" and '"'
// escaped, when it holds a character that would split or escape it.
std::string ExecStartWord(const std::string &program)
{
    const std::string plain = WithoutSpecifiers(program);
    if (plain.find_first_of(" \t\"'\\") == std::string::npos)
        return plain;
    std::string quoted = "\"";
    for (const char c : plain) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

std::string RenderServiceUnit(const std::string &description, const std::string &program)
{
    std::string unit;
    std::string_view text = ServiceUnitTemplate;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('#'))
            continue;
        if (line.starts_with("Description="))
            unit += "Description=" + WithoutSpecifiers(description);
        else if (line.starts_with("ExecStart="))
            unit += "ExecStart=" + ExecStartWord(program);
        else
            unit += line;
        unit += '\n';
    }
    return unit;
}

std::string ServiceNameFault(const std::string &name)
{
    if (name.empty() || name.find_first_of("/ ") != std::string::npos || HasControl(name))
        return "Invalid service name: \"" + name + "\"";
    return {};
}

std::string ServiceDescriptionFault(const std::string &description)
{
    return HasControl(description) ? "Invalid service description: it holds a control character" : std::string();
}

std::string ProgramPathFault(const std::string &program)
{
    if (HasControl(program))
        return "Invalid program path: it holds a control character";
    if (!program.starts_with('/'))
        return "The program path is not absolute: " + program;
    std::error_code error;
    if (!fs::is_regular_file(program, error))
        return "Missing file:" + program;
    return {};
}

} // namespace adminutility
