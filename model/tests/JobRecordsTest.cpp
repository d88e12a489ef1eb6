/*
 * Checks the records that stand for reports, imports and exports against a fixed description of
 * their columns, string widths, registered names and state numbers. The JobLayouts table drives
 * the layout, width and registration tests, while the export request tests build their records by
 * hand. Framework classes are registered ahead of model classes wherever both are needed, because
 * the order decides who keeps a contested compact name. The last test writes a request with two
 * details to an embedded scratch database and reads it back.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uvpResourceItem.h"
#include "model/jobs/uExportControl.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/jobs/uExportRequestDetail.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "model/jobs/uReportUsage.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

// The rows through which the client, the server, the report server and the
// import and export services hand work to each other.
const TClassLayout JobLayouts[] = {
    {&TReportItem::StaticClass(), "TReportItem", "ReportItem", "ReportItemID", 21,
     "ReportItemID:Integer Username:string20 State:Integer RequestTime:TDateTime ProcessingTime:Integer "
     "FirstViewed:TDateTime Filename:string256 ReportType:Integer StartTime:TDateTime EndTime:TDateTime "
     "R3300ID:Integer Parameters:string1024 GeneratedTime:TDateTime Reason:string255 UserNote:string25000"},
    {&TReportUsage::StaticClass(), "TReportUsage", "ReportUsage", "ReportUsageID", 21,
     "ReportUsageID:Integer ReportType:Integer ExeName:string160 FirstRun:TDateTime LastRun:TDateTime "
     "Count:Integer Duration:Integer"},
    {&TImportJob::StaticClass(), "TImportJob", "ImportJob", "ImportJobID", 21,
     "ImportJobID:Integer ImportType:Integer State:Integer Reason:string255 ProgressTotalSteps:Integer "
     "ProgressActualStep:Integer UserName:string20 R3300ID:Integer Description:string256 FileName:string256 "
     "UserNote:string25000 Parameters:string1024 RequestTime:TDateTime StartTime:TDateTime "
     "ProcessingTime:Integer EndTime:TDateTime FilesCount:Integer FileNameList:string25000 FilesSize:Single "
     "RequiresUpdate:Boolean GeneratedTime:Single Sitename:string32"},
    {&TImportHistory::StaticClass(), "TImportHistory", "ImportHistory", "ImportHistoryID", 21,
     "ImportHistoryID:Integer State:Integer Sitename:string32 Reason:string256 EndTime:TDateTime "
     "RequestTime:TDateTime BaseFileName:string256 FilesCount:Integer TotalFileSize:Integer "
     "DidDatabaseBackup:Boolean LastEntry:TDateTime FirstEntry:TDateTime"},
    {&TExportJob::StaticClass(), "TExportJob", "ExportJob", "ExportJobID", 21,
     "ExportJobID:Integer UserName:string20 State:Integer RequestTime:TDateTime ProcessingTime:Integer "
     "Filename:string256 FilesCount:Integer FileNameList:string25000 FilesSize:Single StartTime:TDateTime "
     "EndTime:TDateTime R3300ID:Integer Parameters:string1024 GeneratedTime:Single "
     "ProgressTotalSteps:Integer ProgressActualStep:Integer Reason:string255 UserNote:string25000"},
    {&TExportRequest::StaticClass(), "TExportRequest", "ExportRequest", "ExportRequestID", 21,
     "ExportRequestID:Integer Schedule:TDateTime R3300ID:Integer ExportMethod:Integer ExportState:Integer "
     "ExportDescription:string32 ExportRetainDuration:Integer DetailsPopulated:Boolean DetailsStart:TDateTime "
     "DetailsEnd:TDateTime ArchiveName:string64 ArchiveSize:Integer ArchiveStart:TDateTime "
     "ArchiveEnd:TDateTime IndividualZipFiles:Boolean FileFormats:string64 ProcessingStarted:TDateTime "
     "ProcessingDuration:Integer ProcessingComplete:TDateTime ProgressTotalSteps:Integer "
     "ProgressCurrentSteps:Integer ExportRequestDetails:TExportRequestDetails"},
    {&TExportRequestDetail::StaticClass(), "TExportRequestDetail", "ExportRequestDetail", "ExportRequestDetailID",
     21,
     "ExportRequestDetailID:Integer StringNumber:Integer MemoryType:Integer Timestamp:TDateTime "
     "ExportStatus:Integer ExportStatusDescription:string32"},
    {&TExportControl::StaticClass(), "TExportControl", "ExportControl", "ExportControlID", 21,
     "ExportControlID:Integer Control:Integer Params:string1024"},
};

} // namespace

// The field list in each JobLayouts row is one string literal split over several source lines. The
// space that ends a piece separates its last field from the first of the next piece; without it
// "ReportType:Integer" and "StartTime:TDateTime" would run together into one entry.
TEST(JobRecords, ClassesAnswerTheirStoredLayout)
{
    ExpectClassLayouts(JobLayouts);
}

// The number behind "string" is the width in question, so Username:string20 is expected to hold at
// most 20. Neighbouring classes differ on purpose-sensitive details: Reason is 255 wide in
// TReportItem, TImportJob and TExportJob but 256 in TImportHistory.
TEST(JobRecords, StringFieldsAreCutToTheirWidth)
{
    ExpectStringFieldsCut(JobLayouts);
}

TEST(JobRecords, RegistrationWithTheFrameworkFindsEveryClassByEveryName)
{
    // Handed over as a callable so that the helper receives the registration together with the
    // layouts. Swapping the two calls would let the model's report item claim "ReIt" first and
    // fail the check at the end.
    const auto registerClasses = [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    };
    // "ReportItem" compacts to "ReIt" as "vpResourceItem" does; the planner's
    // resource, registered first, keeps the compact name.
    ExpectRegisteredByEveryName(JobLayouts, registerClasses);
    // Both names give the first two letters of Report or Resource and of Item, hence the clash.
    // Classes are compared by address, so this passes only for the planner's own class object, not
    // for one that merely looks alike.
    EXPECT_EQ(ItemClassByCompactTagName("ReIt"), &TvpResourceItem::StaticClass());
}

// Only the model classes are registered here; the record consists of a key, a number and a text,
// with no child list to carry along.
TEST(JobRecords, ExportControlTravelsAsRecordXml)
{
    RegisterModelClasses();
    ExpectXmlRoundTrip(&TExportControl::StaticClass());
}

// The programs pass these numbers to each other through the database rows.
TEST(JobRecords, StateAndTypeNumbersAreTheSharedOnes)
{
    // A number has meaning only within its own group: 4 is viewed for a report but failed for an
    // import or export job, and 6 is uploading for one job and downloading for the other. The
    // request states start at 1 and skip 3, and that gap must stay. Inserting an enumerator in the
    // middle would shift the later ones and change how existing rows are read.
    const std::pair<int, int> numbers[] = {
        {risNew, 0}, {risRequested, 1}, {risProcessing, 2}, {risGenerated, 3},
        {risViewed, 4}, {risFailed, 5}, {risCancelled, 6},
        {rtKittrel, 0}, {rtFalwick, 1}, {rtTembrook, 2}, {rtOrrindale, 3}, {rtGradwyn, 4}, {rtYarrowin, 5},
        {rtVarnholt, 6}, {rtQuessary, 7}, {rtBrenlow, 8}, {rtPellinor, 9}, {rtSiteLog, 10},
        {ijsNew, 0}, {ijsRequested, 1}, {ijsProcessing, 2}, {ijsGenerated, 3}, {ijsFailed, 4},
        {ijsCancelled, 5}, {ijsUploading, 6}, {ijsUploaded, 7}, {ijsBackup, 8}, {ijsComplete, 9},
        {ijsCompleteWithNewSite, 10},
        {ejsNew, 0}, {ejsRequested, 1}, {ejsProcessing, 2}, {ejsGenerated, 3}, {ejsFailed, 4},
        {ejsCancelled, 5}, {ejsDownloading, 6}, {ejsDownloaded, 7},
        {eckStart, 0}, {eckCancel, 1}, {eckDelete, 2},
        {ersRequested, 1}, {ersInitialising, 2}, {ersProcessing, 4}, {ersComplete, 5}, {ersFailed, 6},
        {ersCancelled, 7}, {ersDeleted, 8},
        {emUser, 0}, {emSystem, 1},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run lists every wrong number. The
    // entry is a zero-based index into the table: 7 is rtKittrel, 18 is ijsNew and 29 is ejsNew.
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(numbers[i].first, numbers[i].second) << "entry " << i;
}

TEST(JobRecords, ExportRequestOwnsACopyOfItsDetails)
{
    auto request = TExportRequest::Create();
    EXPECT_EQ(request->GetExportRequestDetails().Owner(), request.get());
    // Called before the list is assigned, so the modified mark tested at the end concerns a change
    // made after this point.
    request->EndUpdate();

    // A free-standing list that belongs to no request. It stays in scope to the end of the test,
    // which keeps the detail pointer usable for the comparison below.
    TExportRequestDetails details;
    TExportRequestDetail *detail = details.Add();
    // The key is set by hand because the copy is later looked up by it.
    detail->SetExportRequestDetailID(5);
    detail->SetMemoryType(3);
    detail->EndUpdate();
    request->SetExportRequestDetails(details);

    // Stops the test on a wrong count, since the next lines reach into the list.
    ASSERT_EQ(request->GetExportRequestDetails().Count(), 1);
    // A different address shows that the request holds its own record; finding key 5 with memory
    // type 3 shows that the contents came along.
    EXPECT_NE(request->GetExportRequestDetails().GetItem(0), detail);
    EXPECT_EQ(request->GetExportRequestDetails().GetItemByPrimaryKey(5)->GetMemoryType(), 3);
    EXPECT_TRUE(request->IsModified("ExportRequestDetails"));
}

TEST(JobRecords, ExportRequestIsStoredWithItsDetails)
{
    // Declared first and therefore destroyed last, after the access lock and the records that are
    // used with it.
    TStoredClassesDatabase database(TScratchDatabase::TKind::Embedded, PersistedClasses(), [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    auto request = TExportRequest::Create();
    request->SetR3300ID(12);
    request->SetExportMethod(emSystem);
    request->SetExportState(ersRequested);
    request->SetFileFormats("xml,csv");
    for (int stringNumber : {1, 2}) {
        // Added straight to the request's own list, so no assignment is needed. No key is set
        // here, unlike in the previous test.
        TExportRequestDetail *detail = request->GetExportRequestDetails().Add();
        detail->SetStringNumber(stringNumber);
        detail->SetMemoryType(3);
        // Month, day, hour, minute and second all differ, so exchanged parts would show up in the
        // comparison after loading.
        detail->SetTimestamp(EncodeDateTime(2023, 5, 6, 7, 8, 9, 0));
        detail->SetExportStatusDescription("Waiting");
        detail->EndUpdate();
    }
    request->EndUpdate();

    TKroItemAccessLock access;
    access->PutInstance(*request);
    // The key is read after PutInstance because the test never sets one; the request has to have
    // received it by then.
    const auto loaded = access->Get<TExportRequest>(request->GetPrimaryKey());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetExportState(), ersRequested);
    EXPECT_EQ(loaded->GetFileFormats(), "xml,csv");
    const TExportRequestDetails &details = loaded->GetExportRequestDetails();
    ASSERT_EQ(details.Count(), 2);
    for (const TExportRequestDetail *detail : details.Records()) {
        // The details were added without keys, so a positive one must come from storing them.
        EXPECT_GT(detail->GetExportRequestDetailID(), 0);
        EXPECT_EQ(detail->GetMemoryType(), 3);
        EXPECT_EQ(detail->GetTimestamp(), EncodeDateTime(2023, 5, 6, 7, 8, 9, 0));
        EXPECT_EQ(detail->GetExportStatusDescription(), "Waiting");
    }
    // Adding the numbers, 1 + 2 = 3, makes the check independent of the order in which the details
    // are loaded.
    EXPECT_EQ(details.GetItem(0)->GetStringNumber() + details.GetItem(1)->GetStringNumber(), 3);
}
