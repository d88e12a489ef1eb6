/*
 * Builds the report list in two passes, then counts and sorts it. Load first lists the files in
 * the folder, then adds the manager's items that this client requested and that no listed file
 * already stands for, so the order of the passes matters. The requested keys decide which items
 * may appear; they are loaded in the constructor and saved in the destructor. A manager notice and
 * a successful Delete both go through Load, which replaces the whole list.
 */
#include "client/foundation/uClientReportInfo.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroStrings.h"
#include "client/foundation/uClientReportManager.h"
#include "client/foundation/uServerFileNames.h"
#include "model/jobs/uReportItem.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

// The codes that end the names of report files, with their types.
constexpr std::array<std::pair<std::string_view, int>, 11> ReportCodes{{
    {"ST", rtKittrel},
    {"DR", rtFalwick},
    {"SH", rtTembrook},
    {"I", rtOrrindale},
    {"SM", rtGradwyn},
    {"DL", rtYarrowin},
    {"DS", rtVarnholt},
    {"DA", rtQuessary},
    {"O", rtBrenlow},
    {"SA", rtPellinor},
    {"SL", rtSiteLog},
}};

// The name from its last "." on; empty without one.
std::string_view Extension(std::string_view name)
{
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// The local name of a report item's file; empty when the server's name
// cannot be one, which no file on disk then matches.
std::string LocalNameOrEmpty(const std::string &filename)
{
    try {
        return LocalNameOfServerFile(filename, TServerFileName::FileNamePart);
    } catch (const std::exception &) {
        return {};
    }
}

bool Listed(const TReportInfoes &items, const std::string &filename)
{
    for (const TReportInfo *entry : items.Records())
        if (entry->GetFilename() == filename)
            return true;
    return false;
}

TDateTime ModificationTime(const fs::path &file)
{
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(file, error);
    // A file whose time cannot be read, perhaps because it has just gone, stays in the list with a
    // default date.
    if (error)
        return TDateTime();
    return LocalDateTimeFromSystem(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written)));
}

} // namespace

TClientReportInfo::TClientReportInfo(TClientReportManager &manager, std::string path)
    : FReportMgr(manager), FPath(std::move(path)), FReportReportItemFile(ReportsFolder() + "/RequestedReports.list")
{
    FItems.SetSortFields("Date,Description");
    FItems.SetSortAscending(false);
    FReportItemIDList.Load(FReportReportItemFile);
    FLocalMessage.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &) { Load(); });
    FLocalMessage.Messages().Add("CLEVENT_REPORTMGR_UPDATE");
}

TClientReportInfo::~TClientReportInfo()
{
    try {
        FReportItemIDList.Save(FReportReportItemFile);
    } catch (const std::exception &e) {
        Log(std::string("The requested reports are not kept: ") + e.what(), ltError);
    }
}

void TClientReportInfo::Load()
{
    const TListUpdate update(FItems);
    FItems.Clear();
    AddFilesOnDisk();
    AddRequestedItems();
    // Entries made from files are marked viewed, so only requested items can count here.
    int generated = 0;
    for (const TReportInfo *entry : FItems.Records())
        generated += entry->GetState() == risGenerated ? 1 : 0;
    TCVLocalMessage::SendMessage("CLEVENT_COUNT_REPORTS", std::to_string(generated));
    FItems.Sort();
}

void TClientReportInfo::AddFilesOnDisk()
{
    std::vector<std::string> names;
    std::error_code error;
    // The error-code forms end the walk instead of raising: a missing folder gives no names.
    for (fs::directory_iterator it(FPath, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string extension = UpperCase(Extension(name));
        if ((extension == ".PDF" || extension == ".CSV") && !it->is_directory(error))
            names.push_back(name);
    }
    // The keys follow the names, whatever order the folder lists them in.
    std::sort(names.begin(), names.end());
    // File keys count down from -1: with A.pdf and B.csv on disk they are -1 and -2. Requested
    // items keep their own keys.
    int key = 0;
    for (const std::string &name : names) {
        TReportInfo &entry = *FItems.Add();
        entry.SetReportInfoID(--key);
        entry.SetDescription(GenerateDescription(name));
        entry.SetFilename(name);
        entry.SetReportType(ParseReportType(name));
        entry.SetDate(ModificationTime(fs::path(FPath) / name));
        entry.SetState(risViewed);
        entry.EndUpdate();
    }
}

void TClientReportInfo::AddRequestedItems()
{
    FReportMgr.Lock();
    // The destructor unlocks the manager on every way out, also when a call in the loop raises.
    const struct TUnlock {
        TClientReportManager &Manager;
        ~TUnlock() { Manager.Unlock(); }
    } unlock{FReportMgr};
    for (const TReportItem *item : FReportMgr.Reports().Records()) {
        // The item holds the server's name while file entries hold local ones, so it is converted
        // before the comparison. An empty result counts as not on disk.
        const std::string name = LocalNameOrEmpty(item->GetFilename());
        const bool onDisk = !name.empty() && Listed(FItems, name);
        const int state = item->GetState();
        // The test relies on the order of the state values: risCancelled and those above it are
        // left out.
        if (onDisk || state == risViewed || state >= risCancelled || !ReportRequestedByClient(item->GetReportItemID()))
            continue;
        TReportInfo &entry = *FItems.Add();
        entry.SetReportInfoID(item->GetReportItemID());
        entry.SetFilename(item->GetFilename());
        entry.SetReportType(item->GetReportType());
        entry.SetDescription(GenerateDescription(name));
        entry.SetDate(item->GetRequestTime());
        entry.SetState(state);
        entry.EndUpdate();
    }
}

bool TClientReportInfo::Delete(const TReportInfo &entry)
{
    if (entry.GetState() != risGenerated && entry.GetState() != risViewed)
        return false;
    // Unlike the listing, this lets the exception for an unusable name reach the caller.
    const fs::path file =
        fs::path(FReportMgr.Directory()) / LocalNameOfServerFile(entry.GetFilename(), TServerFileName::FileNamePart);
    std::error_code error;
    // The remove call answers false without an error when there was no such file, so the list is
    // rebuilt only after a real deletion.
    if (!fs::remove(file, error) || error)
        return false;
    Load();
    return true;
}

int TClientReportInfo::ParseReportType(std::string_view fileName)
{
    std::string_view stem = fileName.substr(0, fileName.size() - Extension(fileName).size());
    // Only the last two characters count: "Site 4 I.pdf" leaves " I", trimmed to "I", which is
    // rtOrrindale, and "North ST.csv" gives rtKittrel. The size test keeps a shorter stem whole.
    // Case matters, so "st" gives UnknownReportType.
    if (stem.size() > 2)
        stem.remove_prefix(stem.size() - 2);
    stem = Trim(stem);
    for (const auto &[code, type] : ReportCodes)
        if (stem == code)
            return type;
    return UnknownReportType;
}

std::string TClientReportInfo::GenerateDescription(std::string_view fileName)
{
    // The search runs on a lower-case copy but the cut is made in the original, which keeps its
    // capitals. The ".pdf" is tried first wherever it stands: "Q1.csv.PDF" gives "Q1.csv", and
    // "Q1.PDF.csv" gives "Q1".
    const std::string lower = LowerCase(fileName);
    for (const std::string_view extension : {".pdf", ".csv"})
        if (const auto at = lower.find(extension); at != std::string::npos)
            return std::string(fileName.substr(0, at));
    return std::string(fileName);
}
