#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

// The keys of the server records this client asked for (report items,
// import jobs), kept from one run of the client to the next in a small
// file in the user's documents: one decimal key per line, sorted as text.
// Not thread-safe: owned by one view on the window thread.
class TRequestedIDList {
public:
    // Reads the file when it exists. A line that is not a decimal key is
    // skipped, never fatal; an unreadable file leaves the list empty.
    void Load(const std::filesystem::path &file);
    // Writes the file when the list holds a key (an empty list leaves it as
    // it was), creating its folder with its parents; raises Exception when
    // it cannot be written.
    void Save(const std::filesystem::path &file) const;

    // The keys of a file's text, as Load reads them.
    void Parse(std::string_view text);

    // A key already listed is not added again.
    void Add(int id) { FIDs.insert(std::to_string(id)); }
    void Remove(int id) { FIDs.erase(std::to_string(id)); }
    bool Contains(int id) const { return FIDs.contains(std::to_string(id)); }
    bool Empty() const { return FIDs.empty(); }
    const std::set<std::string> &IDs() const { return FIDs; }

private:
    // Decimal texts, sorted as text as the file holds them.
    std::set<std::string> FIDs;
};
