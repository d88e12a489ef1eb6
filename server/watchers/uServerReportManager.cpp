/*
 * Keeps a sorted copy of the report items still requested, processing or generated, posts when it
 * changes, and hands out finished report files. The timer drives Refresh, which compares a new
 * reading with the copy. ViewReport works from the stored item instead: it checks the state, lets
 * ServedFile settle the path, reads the file and calls ReportViewed. That moves the item out of
 * the three watched states, so the next Refresh finds it gone and posts the change. FCS covers the
 * copy and the engine.
 */
#include "server/watchers/uServerReportManager.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "model/jobs/uReportItem.h"
#include "server/watchers/uReportFolder.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace server {

namespace fs = std::filesystem;

namespace {

constexpr const char *ChangedMessage = "MLEVENT_REPORT_ITEMS_CHANGED";

void SortByKey(TReportItems &items)
{
    items.SetSortFields("ReportItemID");
    items.Sort();
}

// Both sorted by key.
bool Differ(const TReportItems &a, const TReportItems &b)
{
    if (a.Count() != b.Count())
        return true;
    for (int i = 0; i < a.Count(); ++i) {
        const TReportItem &x = *a.GetItem(i);
        const TReportItem &y = *b.GetItem(i);
        // Only key and state count; an item changed in other fields is not reported.
        if (x.GetReportItemID() != y.GetReportItemID() || x.GetState() != y.GetState())
            return true;
    }
    return false;
}

} // namespace

TServerReportManagerOptions ServerReportManagerOptionsFromServerParameters(const TServerParameters &parameters)
{
    TServerReportManagerOptions options;
    const std::string &folder = parameters.Directories.ReportServer;
    // Without a configured report folder the program's own folder serves as the base.
    options.ReportServerFolder = folder.empty() ? parameters.ProgramFolder : folder;
    return options;
}

TServerReportManager::TServerReportManager(const TServerServices &services, TServerReportManagerOptions options)
    : FServices(services), FOptions(std::move(options)), FReportItems(std::make_unique<TReportItems>()),
      FEngine(services)
{
    FLastRefresh = KroClockNow();
    // Fills the cache silently before the timer starts, so items that already exist are not posted
    // as a change.
    Refresh(false);
    FTimer.SetInterval(static_cast<int>(FOptions.PollInterval.count()));
    FTimer.SetTimerName("TServerReportManager");
    FTimer.SetOnTimer([this](TKrTimer &) { OnTimer(); });
    FTimer.SetEnabled(true);
}

TServerReportManager::~TServerReportManager()
{
    FTimer.SetEnabled(false);
}

void TServerReportManager::OnTimer()
{
    // A clock set back starts the period again.
    const auto now = KroClockNow();
    if (now >= FLastRefresh && now - FLastRefresh < FOptions.RefreshPeriod)
        return;
    FLastRefresh = now;
    Refresh(true);
}

void TServerReportManager::Refresh(bool tellClients)
{
    // Tested before the lock, so a call that meets a running pass returns instead of waiting for
    // it.
    if (FUpdating.load())
        return;
    // Carries the result out of the locked block, so that the message is posted after the lock is
    // released.
    bool changed = false;
    {
        TKrLockGuard guard(FCS, "82");
        FUpdating.store(true);
        try {
            auto items = std::make_unique<TReportItems>();
            // An item that is viewed, failed or cancelled is missing from this reading, and its
            // absence is the change that gets posted.
            FEngine.Jobs().GetReportItemsInStates(*items, {risRequested, risProcessing, risGenerated});
            SortByKey(*items);
            changed = Differ(*items, *FReportItems);
            if (changed)
                FReportItems = std::move(items);
        } catch (const std::exception &e) {
            KroLog("TServerReportManager exception: " + std::string(e.what()), kltError);
            // The comparison may already have set it; a failed pass must post nothing.
            changed = false;
        }
        FUpdating.store(false);
        ++FRefreshes;
    }
    // The cache has been replaced either way, so a change found by a silent refresh is not posted
    // by a later one.
    if (tellClients && changed)
        TCVLocalMessage::SendMessage(ChangedMessage, "");
}

void TServerReportManager::SaveReportItem(TReportItem &item)
{
    {
        TKrLockGuard guard(FCS, "83");
        // The item is stored before it is copied, so a failure leaves the cache as it was. With
        // the copy in place, the next refresh does not report the same item again.
        FEngine.Jobs().SaveReportItem(item);
        TReportItem *copy = FReportItems->Add();
        copy->Assign(item);
        copy->EndUpdate();
        SortByKey(*FReportItems);
    }
    TCVLocalMessage::SendMessage(ChangedMessage, "");
}

// Reads reports.ini at every call, so an edited FilePath counts from the next view on. An absolute
// FilePath replaces the base, a relative one is joined to it.
fs::path TServerReportManager::ReportFolder() const
{
    const fs::path base(FOptions.ReportServerFolder);
    std::string named;
    std::error_code error;
    if (fs::is_regular_file(base / "reports.ini", error))
        named = TMemIniFile((base / "reports.ini").string()).ReadString("Main", "FilePath", "");
    return named.empty() ? base : base / named;
}

fs::path TServerReportManager::ServedFile(const TReportItem &item) const
{
    // The file name comes from the client that saved the request: only what
    // the report programs write, inside the report folder, is handed out.
    const std::string &name = item.GetFilename();
    const auto refused = [&] {
        return EVeltoServerEngine("Report file " + name + " is not a report of the report folder");
    };
    std::error_code error;
    // canonical needs an existing folder and resolves its links. LiesInside compares text, so
    // folder and file must both be in resolved form.
    const fs::path folder = fs::canonical(ReportFolder(), error);
    if (error || name.empty())
        throw refused();
    // The weak form accepts a file that does not exist. Under "/srv/rep", "../x.pdf" resolves to
    // "/srv/x.pdf" and is refused, and an absolute name replaces the folder and meets the same
    // test. The extension is that of the resolved target, not of a link's name.
    const fs::path file = fs::weakly_canonical(folder / name, error);
    if (error || !HasReportExtension(file) || !LiesInside(file, folder))
        throw refused();
    // A missing file is the file error once the item is marked viewed.
    if (fs::exists(fs::symlink_status(file, error)) && !fs::is_regular_file(file, error))
        throw refused();
    return file;
}

std::string TServerReportManager::ViewReport(int reportItemId)
{
    TKrLockGuard guard(FCS, "85");
    const std::unique_ptr<TReportItem> item = FEngine.Jobs().GetReportItem(reportItemId);
    if (!item)
        throw EVeltoServerEngine("Report item " + std::to_string(reportItemId) + " does not exist");
    const int state = item->GetState();
    // Relies on the order of the state values: whatever lies below risGenerated counts as not
    // ready yet.
    if (state < risGenerated)
        throw EVeltoServerEngine("Report has not been generated yet");
    if (state == risFailed)
        throw EVeltoServerEngine("Report is not available. Report processing failed. " + item->GetReason());
    if (state == risCancelled)
        throw EVeltoServerEngine("Report is not available. Report was cancelled");
    // Any state left over gives an empty text without an error, and the item is not marked.
    if (state != risGenerated && state != risViewed)
        return {};
    // A refusal is thrown from here, before the item is marked, so its state stays as it was.
    const fs::path file = ServedFile(*item);
    std::ifstream stream(file, std::ios::binary);
    // Saved at once, because the calls made by ReportViewed may overwrite errno before the message
    // is built.
    const int openError = errno;
    std::ostringstream bytes;
    if (stream)
        bytes << stream.rdbuf();
    // An empty file sets the fail bit of bytes, not of stream, so it counts as read and gives an
    // empty text.
    const bool read = stream && !stream.bad();
    ReportViewed(reportItemId);
    if (!read)
        throw EInOutError("Cannot open file \"" + file.string() + "\". " + std::strerror(openError));
    return std::move(bytes).str();
}

void TServerReportManager::ReportViewed(int reportItemId)
{
    // ViewReport already holds FCS when it calls this, so the lock has to be re-entrant.
    TKrLockGuard guard(FCS, "84");
    const std::unique_ptr<TReportItem> item = FEngine.Jobs().GetReportItem(reportItemId);
    if (!item)
        throw EVeltoServerEngine("Report item " + std::to_string(reportItemId) + " does not exist");
    {
        // The inner block ends the update bracket before the item is saved.
        TItemUpdate bracket(*item);
        item->SetState(risViewed);
    }
    FEngine.Jobs().SaveReportItem(*item);
}

std::vector<std::pair<int, int>> TServerReportManager::CachedItems()
{
    TKrLockGuard guard(FCS, "86");
    // Copies of the values, so the caller holds nothing that a later refresh could destroy.
    std::vector<std::pair<int, int>> items;
    for (const TReportItem *item : FReportItems->Records())
        items.emplace_back(item->GetReportItemID(), item->GetState());
    return items;
}

} // namespace server
