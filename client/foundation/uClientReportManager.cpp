/*
 * Keeps one user's report items in step with the server and turns the operator's requests into
 * server calls. A change message leads through MessageCallBack to UpdateReportItems, which refills
 * FReportItems under FCS and announces how many are generated. GenerateReport and CancelReport
 * alter the item passed in and save it, while ViewReport asks the server for the item and writes
 * the download to disk. SetUsername has to come first, as FUsername selects what is loaded.
 */
#include "client/foundation/uClientReportManager.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uRaisedFlag.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uServerFileNames.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

using namespace kroshare;

namespace fs = std::filesystem;

namespace {

std::unique_ptr<TClientReportManager> &Instance()
{
    static std::unique_ptr<TClientReportManager> instance;
    return instance;
}

void WriteReportFile(const fs::path &file, const std::string &bytes)
{
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error)
        throw EInOutError("Cannot create the folder " + file.parent_path().string() + ": " + error.message());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show up only here; the stream is therefore
    // tested after it.
    out.close();
    if (!out)
        throw EInOutError("Cannot write the report file " + file.string() + ".");
}

} // namespace

std::string ReportsFolder()
{
    return GetFolder(TFolderType::PrivateUserDocuments) + "/Corvane/Velto";
}

TClientReportManager &TClientReportManager::Singleton()
{
    std::unique_ptr<TClientReportManager> &instance = Instance();
    if (!instance)
        instance = std::make_unique<TClientReportManager>();
    return *instance;
}

void TClientReportManager::CloseSingleton()
{
    Instance().reset();
}

TClientReportManager::TClientReportManager() : FReportsDirectory(ReportsFolder())
{
    FLocalMessage.SetOnMessage(
        [this](TCVLocalMessage &, const std::string &, const std::string &) { MessageCallBack(); });
    FLocalMessage.Messages().Add("MLEVENT_REPORT_ITEMS_CHANGED");
}

void TClientReportManager::SetUsername(const std::string &name)
{
    FUsername = name;
    UpdateReportItems();
}

void TClientReportManager::UpdateReportItems()
{
    if (FUpdating)
        return;
    const std::lock_guard lock(FCS);
    // Lowered when the scope ends, also by an exception. A listener that calls back into this
    // method while the messages below go out finds the flag raised and returns at once.
    const TRaisedFlag updating(FUpdating);
    FReportItems.Clear();
    ServerCalls().GetReportItems(FUsername, FReportItems);
    // Takes FCS a second time on this thread, which the recursive mutex allows. With the states
    // generated, viewed and generated the count is 2, and the message carries "2".
    const int generated = UnreadReports();
    if (generated == 0)
        TCVLocalMessage::SendMessage("MLEVENT_NO_REPORTS_AVAILABLE", "");
    else
        TCVLocalMessage::SendMessage("MLEVENT_REPORT_AVAILABLE", std::to_string(generated));
}

int TClientReportManager::UnreadReports()
{
    const std::lock_guard lock(FCS);
    int generated = 0;
    for (const TReportItem *item : FReportItems.Records())
        generated += item->GetState() == risGenerated ? 1 : 0;
    return generated;
}

void TClientReportManager::GenerateReport(TReportItem &item)
{
    item.SetRequestTime(Now());
    item.SetState(risRequested);
    item.SetUsername(TClientUserMgr::Singleton().GetCurrentUsername());
    ServerCalls().SaveReportItem(item);
}

void TClientReportManager::CancelReport(TReportItem &item, const std::string &userName)
{
    if (item.GetState() != risRequested && item.GetState() != risProcessing)
        throw Exception("Report has already been generated - cannot be cancelled");
    item.SetState(risCancelled);
    item.SetReason("Cancelled by " + userName + " at " + FormatDateTime("dd/mm/yy hh:nn", Now()));
    ServerCalls().SaveReportItem(item);
}

void TClientReportManager::ViewReport(int reportItemId)
{
    TReportItems copy;
    const TReportItem *item = ServerCalls().GetReportItem(reportItemId, copy);
    if (!item || (item->GetState() != risGenerated && item->GetState() != risViewed))
        throw Exception("Report cannot be viewed because it has not been generated");
    // Checked before the download, which marks the item viewed on the server.
    const fs::path file =
        fs::path(FReportsDirectory) / LocalNameOfServerFile(item->GetFilename(), TServerFileName::FileNamePart);
    // The download finishes before WriteReportFile is entered, so a failed call leaves an earlier
    // copy of the file untouched.
    WriteReportFile(file, ServerCalls().GetReport(reportItemId));
    if (const auto dialogs = ClientDialogs())
        dialogs->OpenWithDesktop(file.string());
}

void TClientReportManager::MessageCallBack()
{
    // The reload comes first, so that listeners of the second message read the new items; a reload
    // that throws keeps that message from being sent.
    UpdateReportItems();
    TCVLocalMessage::SendMessage("CLEVENT_REPORTMGR_UPDATE", "");
}
