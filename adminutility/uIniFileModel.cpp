#include "adminutility/uIniFileModel.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "adminutility/uVeltoAdminUtils.h"

#include <exception>
#include <filesystem>

using namespace kroshare;

namespace adminutility {

namespace {

std::string KeyName(std::string_view section, std::string_view key)
{
    return LowerCase(std::string(section)) + '\n' + LowerCase(std::string(key));
}

} // namespace

std::string BoolText(bool value)
{
    return value ? "true" : "false";
}

std::string IntegerText(int value)
{
    return std::to_string(value);
}

std::string TimeText(TDateTime value)
{
    return FormatDateTime("hh:nn:ss", value);
}

void TIniKeysHeld::Read(const TIniFile &file)
{
    FKeys.clear();
    for (const std::string &section : file.ReadSections())
        for (const std::string &key : file.ReadSection(section))
            FKeys.insert(KeyName(section, key));
}

bool TIniKeysHeld::Holds(std::string_view section, std::string_view key) const
{
    return FKeys.contains(KeyName(section, key));
}

void TIniKeysHeld::Apply(const TIniWrite &write)
{
    if (write.Value)
        FKeys.insert(KeyName(write.Section, write.Key));
    else
        FKeys.erase(KeyName(write.Section, write.Key));
}

bool TIniWriteList::Includes(std::string_view section, std::string_view key, bool changed) const
{
    return changed || FHeld.Holds(section, key);
}

void TIniWriteList::Add(std::string_view section, std::string_view key, bool changed, std::string value)
{
    if (Includes(section, key, changed))
        FWrites.push_back({std::string(section), std::string(key), std::move(value)});
}

void TIniWriteList::Remove(std::string_view section, std::string_view key)
{
    if (FHeld.Holds(section, key))
        FWrites.push_back({std::string(section), std::string(key), std::nullopt});
}

TIniFileModel::TIniFileModel(std::string fileName) : FFileName(std::move(fileName)) {}

TIniFileModel::~TIniFileModel() = default;

void TIniFileModel::CheckValues() const
{
    for (const TIniWrite &write : Writes())
        if (write.Value && write.Value->find_first_of("\r\n") != std::string::npos)
            throw EIniFileValueError("The value of [" + write.Section + "] " + write.Key +
                                     " holds a line break, which " + FFileName + " cannot hold");
}

void TIniFileModel::Save()
{
    CheckValues();
    const std::vector<TIniWrite> writes = Writes();
    if (writes.empty())
        return;
    std::error_code error;
    const bool created = !std::filesystem::exists(std::filesystem::symlink_status(FFileName, error));
    TIniFile file(FFileName);
    try {
        for (const TIniWrite &write : writes) {
            if (write.Value)
                file.WriteString(write.Section, write.Key, *write.Value);
            else
                file.DeleteKey(write.Section, write.Key);
            FHeld.Apply(write);
        }
    } catch (const std::exception &) {
        throw EUnableToWrite("Unable to write to " + FFileName);
    }
    if (created && !GiveFolderOwner(FFileName))
        throw EUnableToWrite("Unable to write to " + FFileName);
    Saved();
}

} // namespace adminutility
