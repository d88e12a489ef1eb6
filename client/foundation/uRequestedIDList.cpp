/*
 * Keeps a set of record keys in step with a text file: Load fills it through Parse, and Save
 * writes it back. Parse adds to the set without clearing it, so loading merges with keys already
 * there. As the set orders texts, 10 is written before 9.
 */
#include "client/foundation/uRequestedIDList.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

using namespace kroshare;

void TRequestedIDList::Load(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return;
    Parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

void TRequestedIDList::Parse(std::string_view text)
{
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // A last line without a newline takes the whole rest with it, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        int id = 0;
        // The number must use up the whole line: "12x" stops at the x and is skipped, as is a
        // value too large for int. "007" is stored as "7", the form Contains looks for.
        const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), id);
        // Positive decimal keys only, kept in their plain form.
        if (error == std::errc() && rest == line.data() + line.size() && id > 0)
            FIDs.insert(std::to_string(id));
    }
}

void TRequestedIDList::Save(const std::filesystem::path &file) const
{
    if (FIDs.empty())
        return;
    // Not looked at: if the folder could not be made, the open below fails and the final check
    // reports it.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string &id : FIDs)
        out << id << '\n';
    // Closing flushes the buffer, so a write error that shows up only then is still caught below.
    out.close();
    if (!out)
        throw Exception("Cannot write " + file.string() + ".");
}
