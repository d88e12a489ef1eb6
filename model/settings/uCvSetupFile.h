#pragma once

#include <string>
#include <string_view>

#include "model/uModelNamespace.h"

namespace model {

// Typed access to the program's one settings file. The program names the
// file once (the server: CvMonitorServer.ini in its folder); every access
// goes through one settings object opened on that name when first needed.
// Not thread-safe: used from one thread at a time (the server while it
// starts, the client from its window thread), hence no lock.

// The settings file's full path; empty until the program sets it. A new
// name takes effect at the next access.
const std::string &SetupFileName();
void SetSetupFileName(std::string fileName);

// The key's value, or the default when the section or key is missing.
std::string GetParameter(std::string_view section, std::string_view key, const std::string &defaultValue);
// The key's value as a decimal integer (an optional sign and digits), or the
// default when the key is missing or holds anything else.
int GetParameter(std::string_view section, std::string_view key, int defaultValue);
// The key's value as an integer, non-zero meaning true; the default when the
// key is missing or holds no integer ("TRUE" included: keys written as words
// are read with GetParameter and converted by the caller).
bool GetBoolean(std::string_view section, std::string_view key, bool defaultValue);

// Write the value, creating the file, section and key as needed.
void SetParameter(std::string_view section, std::string_view key, const std::string &value);
void SetParameter(std::string_view section, std::string_view key, int value);
// "1" or "0".
void SetBoolean(std::string_view section, std::string_view key, bool value);

// Makes sure the settings object is open on the current SetupFileName: the
// existing one when its name is the same (compared with regard to case),
// otherwise a new one. Every access above calls it first.
void InitiateINIFile();

// Frees the settings object and clears SetupFileName; the program calls it
// when it ends.
void CloseSetupFile();

} // namespace model
