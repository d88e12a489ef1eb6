#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kroshare {
class TIniFile;
} // namespace kroshare

using namespace kroshare;

namespace adminutility {

// A settings file that the system refuses to write; the message is
// "Unable to write to <file name>".
KRO_DECLARE_EXCEPTION(EUnableToWrite, Exception);
// A value that the settings file cannot hold (a line break); the message
// names the section and the key.
KRO_DECLARE_EXCEPTION(EIniFileValueError, Exception);

// One change a model's save makes to its file: a key written, or removed
// when there is no Value.
struct TIniWrite {
    std::string Section;
    std::string Key;
    std::optional<std::string> Value;
};

// The value forms the models write, which the owning programs' readers read
// back as the same value.
std::string BoolText(bool value);        // "true" / "false"
std::string IntegerText(int value);      // decimal
std::string TimeText(TDateTime value);   // "hh:nn:ss", never the locale's form

// The keys a file held when it was read, matched without regard to case as
// the files match them.
class TIniKeysHeld {
public:
    void Read(const TIniFile &file);
    bool Holds(std::string_view section, std::string_view key) const;
    // Follows a save's writes.
    void Apply(const TIniWrite &write);

private:
    std::set<std::string> FKeys;
};

// Collects a save's writes. A key is written only when the file held it or
// a page changed its field: a key that was missing stays missing, so the
// owning program keeps applying its own default.
class TIniWriteList {
public:
    explicit TIniWriteList(const TIniKeysHeld &held) : FHeld(held) {}

    // Whether Add writes the key.
    bool Includes(std::string_view section, std::string_view key, bool changed) const;
    void Add(std::string_view section, std::string_view key, bool changed, std::string value);
    // Removes the key when the file held it.
    void Remove(std::string_view section, std::string_view key);

    std::vector<TIniWrite> Take() { return std::move(FWrites); }

private:
    const TIniKeysHeld &FHeld;
    std::vector<TIniWrite> FWrites;
};

// The part the four settings models share: checking and writing what a
// model's save changes.
class TIniFileModel {
public:
    explicit TIniFileModel(std::string fileName);
    virtual ~TIniFileModel();
    TIniFileModel(const TIniFileModel &) = delete;
    TIniFileModel &operator=(const TIniFileModel &) = delete;

    const std::string &FileName() const { return FFileName; }

    // Raises EIniFileValueError when a value to be written holds a line
    // break (CR or LF); writes nothing.
    void CheckValues() const;
    // Checks every value, then writes the file; a write the system refuses
    // raises EUnableToWrite.
    void Save();

protected:
    // The writes a save makes now, in the order they are made.
    virtual std::vector<TIniWrite> Writes() const = 0;
    // Called when a save has written everything: the fields now match the file.
    virtual void Saved() = 0;

    TIniKeysHeld FHeld;

private:
    const std::string FFileName;
};

} // namespace adminutility
