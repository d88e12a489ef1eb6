#pragma once

#include "KroShare/uKroExceptions.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kroshare {

KRO_DECLARE_EXCEPTION(EIniFileException, Exception);

// A settings file in the INI format: "[Section]" lines, each followed by
// "key=value" lines. Sections and keys match without regard to case (the
// first match wins), names and values are read without surrounding blanks,
// and lines starting with ";" are comments.
//
// Every read sees the file as it is now (TMemIniFile below reads it once).
// A missing file reads as empty; one that exists but cannot be read raises
// EIniFileException. Every write reads the file afresh and rewrites it through a
// temporary file and a rename, so a reader never sees it half written; the
// write creates the file, section and key as needed and keeps every other
// line (comments, blank lines, order) as it was. Lines are written with
// CR LF ends; LF and CR LF are both read. A file over 16 MiB raises
// EIniFileException.
//
// Thread-safe: reads and writes lock the object. The writes of every
// TIniFile in the process also take one lock, so two read-modify-writes of
// one file never interleave within the process; other processes are not
// kept out.
class TIniFile {
public:
    explicit TIniFile(std::string fileName);
    virtual ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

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

    // One section of Rewrite: its name and its keys with their values, in
    // file order.
    struct TSectionValues {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Values;
    };
    // Replaces the whole file by these sections in one write: a file of
    // thousands of keys written key by key would be rewritten as often.
    // Names and values follow the rules of WriteString; a fault raises and
    // leaves the file alone.
    void Rewrite(const std::vector<TSectionValues> &sections);

    // True when the section holds at least one key.
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The section's keys in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // The sections' names in file order.
    std::vector<std::string> ReadSections() const;

    // Lines a check of the file found: how many, and the first.
    struct TLineCount {
        std::size_t Count = 0;
        // Counted from 1; 0 when there is none.
        std::size_t First = 0;
    };
    using TIgnoredLines = TLineCount;
    // The lines that no read uses: neither blank, a comment, a section
    // header nor a key within a section.
    TIgnoredLines IgnoredLines() const;
    // For a reader that must have the file whole: the lines holding a
    // control character other than a tab (the NUL bytes a crash leaves, or
    // binary data), which reads take as they are apart from leading and
    // trailing ones, and whether the file ends within its last line (no
    // line end after it), as a file cut short does.
    TLineCount ControlCharacterLines() const;
    bool LastLineCut() const;

    // Removes the section's header and every line up to the next section.
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

protected:
    // keepParsed: reads answer from the file as first read until a write.
    TIniFile(std::string fileName, bool keepParsed);

private:
    struct TContent;
    struct TParsed;

    TContent Load() const;
    // Every line written ends with a line end.
    void Save(TContent &content) const;
    static std::unique_ptr<const TParsed> Parse(const TContent &content);
    // The parsed file: read afresh, or kept from the first call. Requires FLock.
    const TParsed &Parsed() const;
    // Keeps the content a write found or left as what reads answer.
    void Keep(const TContent &content);

    // Constant after construction.
    const std::string FFileName;
    const bool FKeepParsed;

    mutable std::mutex FLock;
    // Guarded by FLock; empty until the first read.
    mutable std::unique_ptr<const TParsed> FParsed;
};

// An INI file read and parsed once, at the first read: later reads answer
// from memory until a write of this object, so a loader that reads a
// hundred keys reads the file once. Another object on the same file sees
// the file as it is when it first reads.
class TMemIniFile : public TIniFile {
public:
    explicit TMemIniFile(std::string fileName) : TIniFile(std::move(fileName), true) {}
};

} // namespace kroshare
