#pragma once

#include "KroShare/uKroExceptions.h"

#include <string>
#include <string_view>
#include <vector>

KRO_DECLARE_EXCEPTION(EIniFileException, Exception);

// A settings file in the INI format: "[Section]" lines, each followed by
// "key=value" lines. Sections and keys match without regard to case (the
// first match wins), names and values are read without surrounding blanks,
// and lines starting with ";" are comments.
//
// Every read sees the file as it is on disk at that moment; a missing file
// reads as empty, one that exists but cannot be read raises
// EIniFileException. Every write rewrites the file through a temporary file and
// a rename, so a reader never sees it half written; the write creates the
// file, section and key as needed and keeps every other line (comments,
// blank lines, order) as it was. Lines are written with CR LF ends; LF and
// CR LF are both read. A file over 16 MiB raises EIniFileException.
//
// Thread-safe: the object holds only the name. The writes of every TIniFile
// in the process take one lock, so two read-modify-writes of one file never
// interleave within the process; other processes are not kept out.
class TIniFile {
public:
    explicit TIniFile(std::string fileName);

    const std::string &FileName() const { return FFileName; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // An optional sign and decimal digits; anything else gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // An integer, non-zero meaning true; a word such as "TRUE" gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // A section or key name holding a line break, "]" (section) or "="
    // (key), or a value holding a line break, raises EIniFileException and
    // leaves the file alone.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // True when the section holds at least one key.
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The section's keys in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // The sections' names in file order.
    std::vector<std::string> ReadSections() const;

    // Removes the section's header and every line up to the next section.
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

private:
    struct TContent;

    TContent Load() const;
    void Save(const TContent &content) const;

    // Constant after construction.
    std::string FFileName;
};
