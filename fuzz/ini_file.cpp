// Settings files in the INI format: every section, key and value read from
// a file holding the input, then writes that must keep every other line.

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using namespace kroshare;

namespace {

// Every read loads the file again: a few sections and keys of each keep a
// run fast.
constexpr std::size_t MaxChecked = 4;

using TValues = std::vector<std::tuple<std::string, std::string, std::string>>;

// The value of each key as the first section of its name holds it.
TValues ReadAll(const TIniFile &ini)
{
    TValues values;
    std::vector<std::string> sections = ini.ReadSections();
    sections.resize(std::min(sections.size(), MaxChecked));
    for (const std::string &section : sections) {
        Require(ini.SectionExists(section) == !ini.ReadSection(section).empty(),
                "a section exists when it holds a key");
        std::vector<std::string> keys = ini.ReadSection(section);
        keys.resize(std::min(keys.size(), MaxChecked));
        for (const std::string &key : keys) {
            Require(ini.ValueExists(section, key), "every key of a section has a value");
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
            values.emplace_back(section, key, ini.ReadString(section, key, ""));
        }
    }
    return values;
}

void ExpectUnchangedBut(const TIniFile &ini, const TValues &before, std::string_view section, std::string_view key)
{
    for (const auto &[s, k, value] : before) {
        // Names match without regard to case.
        if (SameText(s, section) && SameText(k, key))
            continue;
        Require(ini.ReadString(s, k, "") == value, "a write keeps every other key's value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const TFuzzFolder folder;
    const std::string fileName =
        folder.Write("settings.ini", std::string_view(reinterpret_cast<const char *>(data), size));
    TIniFile ini(fileName);
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const TIniFile::TLineCount control = ini.ControlCharacterLines();
    Require((control.Count == 0) == (control.First == 0), "control lines have a first one exactly when counted");
    Require(ini.LastLineCut() == (!text.empty() && text != "\xEF\xBB\xBF" && !text.ends_with('\n')),
            "a file is cut exactly when it does not end with a line end");

    const TValues before = ReadAll(ini);
    const std::vector<std::string> sections = ini.ReadSections();

    // A value written into a section of the file, to a key it has or a new one.
    const std::string section = sections.empty() ? "Fuzz" : sections.front();
    const std::vector<std::string> keys = ini.ReadSection(section);
    const std::string key = keys.empty() ? "FuzzKey" : keys.front();
    try {
        ini.WriteString(section, key, "written value");
    } catch (const EIniFileException &) {
        // A name the format cannot hold.
        return 0;
    }
    Require(ini.ReadString(section, key, "") == "written value", "a written value reads back");
    Require(!ini.LastLineCut(), "a write ends every line");
    ExpectUnchangedBut(ini, before, section, key);

    // Erasing the section takes its first occurrence and nothing else.
    ini.EraseSection(section);
    std::vector<std::string> expected = ini.ReadSections();
    std::vector<std::string> remaining = sections;
    if (!remaining.empty())
        remaining.erase(remaining.begin());
    Require(expected == remaining, "erasing a section removes just its first occurrence");
    return 0;
}
