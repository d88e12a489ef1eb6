/*
 * Keeps one file name and one settings object for the whole module. Reads and writes go through
 * Settings(), which replaces the object when the name has changed since the last access.
 */
#include "model/settings/uCvSetupFile.h"

#include "KroShare/uIniFile.h"

#include <memory>

namespace model {

namespace {

std::string FileName;
std::unique_ptr<TIniFile> SetupFile;

TIniFile &Settings()
{
    // Must come first: it leaves SetupFile non-null for the dereference.
    InitiateINIFile();
    return *SetupFile;
}

} // namespace

const std::string &SetupFileName()
{
    return FileName;
}

void SetSetupFileName(std::string fileName)
{
    // Only the name changes here; an object open on the old name stays until the next access.
    FileName = std::move(fileName);
}

std::string GetParameter(std::string_view section, std::string_view key, const std::string &defaultValue)
{
    return Settings().ReadString(section, key, defaultValue);
}

int GetParameter(std::string_view section, std::string_view key, int defaultValue)
{
    return Settings().ReadInteger(section, key, defaultValue);
}

bool GetBoolean(std::string_view section, std::string_view key, bool defaultValue)
{
    return Settings().ReadBool(section, key, defaultValue);
}

void SetParameter(std::string_view section, std::string_view key, const std::string &value)
{
    Settings().WriteString(section, key, value);
}

void SetParameter(std::string_view section, std::string_view key, int value)
{
    Settings().WriteInteger(section, key, value);
}

void SetBoolean(std::string_view section, std::string_view key, bool value)
{
    Settings().WriteBool(section, key, value);
}

void InitiateINIFile()
{
    if (SetupFile && SetupFile->FileName() == FileName)
        return;
    // The new object is built before the old one is destroyed, so a constructor that throws leaves
    // the old one in place.
    SetupFile = std::make_unique<TIniFile>(FileName);
}

void CloseSetupFile()
{
    SetupFile.reset();
    FileName.clear();
}

} // namespace model
