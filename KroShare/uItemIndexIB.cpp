#include "KroShare/uItemIndexIB.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroIBSessionManager.h"
#include "KroShare/uKroItemStructures.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroSessionTransaction.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace kroshare {

namespace {

namespace fs = std::filesystem;

constexpr const char *MainSection = "Main.INFO";
constexpr const char *ReindexKey = "REINDEX";
// The profile is a hand-edited settings file; anything larger is not one.
constexpr std::uintmax_t MaxProfileSize = 16 * 1024 * 1024;

std::vector<std::string> ReadLines(const std::string &fileName)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(fileName, error);
    if (error)
        throw EInOutError("Unable to read " + fileName + ": " + error.message());
    if (size > MaxProfileSize)
        throw EInOutError("Index profile " + fileName + " is larger than 16 MiB");
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw EInOutError("Unable to read " + fileName);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// The name of a "[Section]" line; empty for any other line.
std::string_view SectionName(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return {};
    const auto close = line.find(']');
    return close == std::string_view::npos ? std::string_view() : Trim(line.substr(1, close - 1));
}

std::vector<std::string> SplitNames(std::string_view entry)
{
    std::vector<std::string> names;
    for (;;) {
        const auto comma = entry.find(',');
        names.emplace_back(Trim(entry.substr(0, comma)));
        if (comma == std::string_view::npos)
            return names;
        entry.remove_prefix(comma + 1);
    }
}

// One index entry of a class section and the line it stands on (from 1).
struct TProfileEntry {
    std::string Text;
    std::size_t Line = 0;
};

std::vector<TProfileEntry> SectionEntries(const std::string &profile, std::string_view section)
{
    std::vector<TProfileEntry> entries;
    bool inSection = false;
    std::size_t number = 0;
    for (const std::string &line : ReadLines(profile)) {
        ++number;
        const std::string_view name = SectionName(line);
        if (!name.empty()) {
            if (inSection)
                break;
            inSection = SameText(name, section);
            continue;
        }
        if (!inSection)
            continue;
        const std::string_view entry = Trim(std::string_view(line).substr(0, line.find('=')));
        if (!entry.empty() && entry.front() != '#')
            entries.push_back({std::string(entry), number});
    }
    return entries;
}

// A line of a damaged profile as a log line may quote it: short, with
// anything but printable ASCII shown as "?".
std::string Quoted(std::string_view text)
{
    constexpr std::size_t MaxShown = 60;
    std::string shown(text.substr(0, MaxShown));
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 0x7F)
            c = '?';
    return "\"" + shown + (text.size() > MaxShown ? "...\"" : "\"");
}

// Whether every name of the entry is a field of the class (its own, an
// inherited or a class-typed one: the builder decides what it can index),
// in a line of text.
bool NamesFieldsOnly(TItemClass itemClass, std::string_view entry)
{
    const auto control = [](char c) { return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == '\x7F'; };
    if (std::ranges::any_of(entry, control))
        return false;
    return std::ranges::all_of(SplitNames(entry),
                               [&](const std::string &name) { return itemClass->FindField(name) != nullptr; });
}

} // namespace

TItemIndexIB::TItemIndexIB(TKroIBSessionManager &session, const TKroItemStructures &itemStructure)
    : FSession(session), FItemStructure(itemStructure)
{
}

void TItemIndexIB::SetIndexScript(const std::string &fileName)
{
    FIndexScript.clear();
    FReindex = false;
    std::error_code error;
    const fs::path path = fs::absolute(fileName, error);
    if (error || !fs::exists(path, error))
        return;
    FIndexScript = path.string();
    FReindex = TIniFile(FIndexScript).ReadBool(MainSection, ReindexKey, false);
}

void TItemIndexIB::Go()
{
    if (FIndexScript.empty())
        return;
    TIniFile profile(FIndexScript);
    bool failed = false;
    for (const std::string &section : profile.ReadSections()) {
        if (section.find('.') != std::string::npos)
            continue;
        const TItemClass itemClass = ItemClassByName(section);
        if (!itemClass) {
            KroLog("Index profile " + FIndexScript + ": section " + Quoted(section) +
                       " names no record class; it is skipped",
                   kltError);
            failed = true;
            continue;
        }
        // A line that cannot be read (a damaged or cut profile) leaves the
        // class's indexes as they are: dropped, they would not come back.
        const std::vector<TProfileEntry> entries = SectionEntries(FIndexScript, section);
        const auto unread = std::ranges::find_if(
            entries, [&](const TProfileEntry &entry) { return !NamesFieldsOnly(itemClass, entry.Text); });
        if (unread != entries.end()) {
            KroLog("Index profile " + FIndexScript + " line " + std::to_string(unread->Line) + ": " +
                       Quoted(unread->Text) + " names no field of " + section + "; the indexes of " + section +
                       " are left as they are",
                   kltError);
            failed = true;
            continue;
        }
        try {
            DeleteIndexesForClass(itemClass);
        } catch (const std::exception &) {
            failed = true;
            continue;
        }
        std::vector<std::string> fields;
        for (const TProfileEntry &entry : entries)
            fields.push_back(entry.Text);
        try {
            CreateIndexesForClass(itemClass, std::move(fields));
        } catch (const std::exception &) {
            failed = true;
        }
    }
    profile.WriteBool(MainSection, ReindexKey, failed);
}

std::vector<std::string> IndexProfileEntries(const std::string &profile, std::string_view section)
{
    std::vector<std::string> entries;
    for (TProfileEntry &entry : SectionEntries(profile, section))
        entries.push_back(std::move(entry.Text));
    return entries;
}

void TItemIndexIB::DeleteIndexesForClass(TItemClass itemClass)
{
    const std::string &table = FItemStructure.TableNameOfClass(itemClass);
    std::vector<std::string> indexes;
    FSession.WithTransaction([&](TFbTransaction &transaction) {
        TFbStatement query(transaction,
                           "select RDB$INDEX_NAME IDX from RDB$indices where RDB$Relation_name = :Name and "
                           "(not RDB$INDEX_NAME like 'RDB$%') and (not RDB$INDEX_NAME like 'PKEY%') ");
        query.SetParam("Name", TVariant(table));
        for (bool found = query.Open(transaction); found; found = query.Next())
            indexes.emplace_back(Trim(query.Column("IDX").AsString()));
        query.Close();
    });

    try {
        TKroSessionTransaction transaction(FSession);
        for (const std::string &index : indexes)
            transaction.Transaction().ExecuteImmediate("DROP INDEX " + index);
        transaction.Commit();
    } catch (const std::exception &e) {
        KroLog(std::string("Unable to delete indexes. Exception=") + e.what(), kltError);
    }
}

void TItemIndexIB::CreateIndexesForClass(TItemClass itemClass, std::vector<std::string> fields)
{
    try {
        TKroSessionTransaction transaction(FSession);
        const std::string &table = FItemStructure.TableNameOfClass(itemClass);
        const int firstOwnIndex = itemClass->ItemClassParent()->FieldCount();
        const auto isOwnColumn = [&](const TItemField *field) {
            return field && field->Kind != TFieldKind::Class && field->Index >= firstOwnIndex;
        };

        // Entries naming one field of this level.
        for (auto entry = fields.end(); entry != fields.begin();) {
            --entry;
            const TItemField *field = itemClass->FindField(*entry);
            if (!isOwnColumn(field))
                continue;
            const std::string &column = FItemStructure.FieldNameOfClass(itemClass, field->Name);
            transaction.Transaction().ExecuteImmediate("CREATE INDEX IDX_" + table + "_" + column + " ON " + table +
                                                       " (" + column + ")");
            entry = fields.erase(entry);
        }

        // The rest: indexes over several fields. A column of a base level
        // lies in another table, so such a group cannot be built here.
        for (std::size_t position = fields.size(); position-- > 0;) {
            const std::vector<std::string> names = SplitNames(fields[position]);
            bool own = false;
            bool inherited = false;
            for (const std::string &name : names) {
                const TItemField *field = itemClass->FindField(name);
                if (!field || field->Kind == TFieldKind::Class)
                    continue;
                (field->Index >= firstOwnIndex ? own : inherited) = true;
            }
            if (!own || inherited) {
                KroLog("Cannot build index for \"" + fields[position] + "\"", kltError);
                continue;
            }
            std::string columns;
            for (const std::string &name : names) {
                const TItemField *field = itemClass->FindField(name);
                columns += (columns.empty() ? "" : ", ") +
                           FItemStructure.FieldNameOfClass(itemClass, field ? field->Name : name);
            }
            const std::string first = columns.substr(0, columns.find(','));
            transaction.Transaction().ExecuteImmediate("CREATE INDEX IDX_" + table + "_" + first + "_" +
                                                       IntToStr(static_cast<int>(position) + 1) + " ON " + table +
                                                       " (" + columns + ")");
        }
        transaction.Commit();
    } catch (const std::exception &e) {
        KroLog(std::string("Unable to create indexes. Exception=") + e.what(), kltError);
    }
}

} // namespace kroshare
