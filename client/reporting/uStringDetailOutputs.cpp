/*
 * Writes the readings of one string as a CSV or PDF file, at a place the operator picks or into
 * the string detail folder for viewing. SaveToFile chooses the writer by the extension of the
 * picked name, while PreviewReport goes straight to the PDF. Both PDF paths meet in the SaveReport
 * overload that takes a module, which asks for a title if the settings want one, gathers
 * controller details and logos, and then lets the module write. Readings are copied out of
 * FState.PointBroker shortly before they are written, and the bus message follows only a write
 * that went through.
 */
#include "client/reporting/uStringDetailOutputs.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientServerCalls.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/reporting/uDataModuleStringDetailLithiumReport.h"
#include "client/reporting/uDataModuleStringDetailReport.h"
#include "client/reporting/uDataPointWithLimitCSVWriter.h"
#include "client/reporting/uStatusDetailedReportTitleDialog.h"
#include "client/reporting/uStringDetailState.h"
#include "model/sites/uCvR3300.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/uLocaleFormats.h"
#include "reports/uReportUtils.h"
#include "server/watchers/uSiteExportFolder.h"

#include <QImage>
#include <QLocale>
#include <QTime>

#include <filesystem>
#include <memory>
#include <system_error>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

constexpr int R3300Model = 1;
constexpr int R3302Model = 2;
// Handed to the writers in place of FState.StringState when OutputStringState withholds the state.
constexpr int NoStringState = -3;
const char *const DefaultTitle = "String Detail Report";
const char *const NoDetail = "-";

// The time-of-day pattern of the stem, made once from the locale's long
// time form: every character a file name cannot hold becomes ".".
const QString &StemTimePattern()
{
    // Built on the first call and kept, so a later change of the default locale does not alter the
    // pattern. A long form of "h:mm:ss AP" becomes "h.mm.ss AP".
    static const QString pattern = [] {
        QString format = TimeFormatWithoutZone(QLocale().timeFormat(QLocale::LongFormat));
        for (const QChar c : QStringLiteral("?[]/\\=+<>:;\",*|^"))
            format.replace(c, QLatin1Char('.'));
        return format;
    }();
    return pattern;
}

std::string StemTime(TDateTime moment)
{
    // A moment that cannot be decoded gives an empty time, and the stem is still built around it.
    const std::optional<TDateTimeParts> parts = TryDecodeDateTime(moment);
    if (!parts)
        return {};
    return QLocale().toString(QTime(parts->Hour, parts->Minute, parts->Second), StemTimePattern()).toStdString();
}

// What the details page of a report shows; "-" for what is not known.
struct TReportDetails {
    std::string Title = DefaultTitle;
    std::string SiteName;
    TStringDetailUserDetails User{NoDetail, NoDetail, NoDetail, NoDetail, NoDetail, NoDetail};
};

// Placeholders some controllers report for what they do not know.
void HideUnknownVersions(TStringDetailUserDetails &details)
{
    // Exact, case-sensitive matches, so this has to run after the details are filled in.
    if (details.SerialNumber == "N/A")
        details.SerialNumber = NoDetail;
    if (details.HardwareVersion == "TODO")
        details.HardwareVersion = NoDetail;
}

// A logo the server lacks or that fails to arrive leaves its place empty.
QImage Logo(TCvServerModule &calls, const std::string &name)
{
    QImage logo;
    try {
        GetCompanyLogo(calls, logo, name);
    } catch (const std::exception &) {
        // The call may have filled the image in part before it raised; resetting it gives the
        // module a null image, and the report goes on without the logo.
        logo = QImage();
    }
    return logo;
}

// Only the file's side is upper-cased, so "a.Csv" matches ".CSV"; upperExtension must come in
// capitals and with its dot.
bool HasExtension(const std::string &fileName, const char *upperExtension)
{
    return QString::fromStdString(std::filesystem::path(fileName).extension().string()).toUpper() ==
           QLatin1String(upperExtension);
}

void Announce()
{
    TCVLocalMessage::SendMessage("CLEVENT_REPORTMGR_UPDATE", "");
}

} // namespace

std::string StringDetailFolder()
{
    const std::string folder = GetFolder(TFolderType::PrivateUserDocuments) + "/Corvane/Velto";
    // A folder that cannot be made fails the write into it, which says why.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

TStringDetailOutputs::TStringDetailOutputs(const TStringDetailState &state, QWidget *window)
    : FState(state), FWindow(window)
{
}

// Reads the clock on each call, so a caller that needs the same name twice must keep the result.
// The extension is left to the caller.
std::string TStringDetailOutputs::FileStem() const
{
    // The system's name comes from the controller and may hold "/" or "..":
    // as one path component it cannot lead out of the folder.
    const std::string site = SiteNameToPathComponent(TCvR3300GuiMgr::Singleton().GetSiteName(FState.R3300ID));
    return std::string("String Detail Report - ") + site + " - String" +
           reports::ReportFormatInteger(FState.StringNumber, 0) + " - " + StemTime(Now()) + " - " +
           FState.Variant.StemSuffix;
}

void TStringDetailOutputs::SaveCSVFile(const std::string &fileName) const
{
    const std::string unit = VeltoClientIniConsts().TemperatureUnit;
    const std::unique_ptr<TDataPointWithLimitCSVWriter> writer =
            FState.MonitorIsLithium ? std::make_unique<TLithiumDataPointWithLimitCSVWriter>(FState.R3300ID, unit)
                                    : std::make_unique<TDataPointWithLimitCSVWriter>(FState.R3300ID, unit);
    TDataPointWithLimits readings;
    // The writer works on this local copy, not on the broker's own readings.
    FState.PointBroker.TakeCopy(readings);
    writer->AddStringData(FState.StringName, FState.StringNumber, FState.MeasurementTypes, OutputStringState(),
                          readings);
    writer->SaveToFile(fileName);
}

bool TStringDetailOutputs::SavePDFFile(const std::string &fileName, bool open)
{
    TDataModuleStringDetailReport module;
    return SaveReport(module, fileName, open);
}

bool TStringDetailOutputs::SaveLithiumPDFFile(const std::string &fileName, bool open)
{
    TDataModuleStringDetailLithiumReport module;
    return SaveReport(module, fileName, open);
}

int TStringDetailOutputs::OutputStringState() const
{
    // For a lithium string in a variant with the flag set this gives -3. A lead-acid string, or
    // lithium without the flag, carries the state that
    // TStringDetailPanels::UpdateStringStatsPanels stores from the string voltage reading.
    return FState.MonitorIsLithium && FState.Variant.LithiumOutputWithoutState ? NoStringState : FState.StringState;
}

bool TStringDetailOutputs::SaveReport(TStringDetailReportModule &module, const std::string &fileName, bool open)
{
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    TCvR3300GuiMgr &controllers = TCvR3300GuiMgr::Singleton();
    TReportDetails details;
    details.SiteName = controllers.GetSiteName(FState.R3300ID);
    if (settings.RealtimeReportTitleUser) {
        TStatusDetailedReportTitleDialog dialog(FWindow);
        dialog.SetDefaultTitle(DefaultTitle);
        // Cancelling leaves before the server is asked for anything and before a file is touched;
        // the false result keeps the callers from announcing.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        details.Title = dialog.GetReportTitle();
        details.User.User = dialog.GetReportUser();
    }
    TCvServerModule calls = ServerCalls();
    TStringDetailUserDetails &user = details.User;
    // The order of the tests matters: an R3302 gets past this one only when a day is selected, and
    // then shares the list lookup with the R3300. Any other model matches neither branch and keeps
    // "-" for versions, time zone and serial number. Unlike a missing logo, an exception from this
    // call is not caught here and ends the report.
    if (FState.MonitorType == R3302Model && !FSelectedDate) {
        calls.GetR3302PlatformDetails(FState.R3300ID, details.SiteName, user.SoftwareVersion, user.HardwareVersion,
                                      user.Timezone, user.SerialNumber);
    } else if (FState.MonitorType == R3300Model || FState.MonitorType == R3302Model) {
        TCvR3300s list;
        controllers.GetR3300sCopy(list);
        // The pointer is used only while the local list is alive. A controller absent from the
        // list leaves the dashes in place, and the serial number keeps its dash on this path even
        // when the controller is found.
        if (const TCvR3300 *controller = list.GetItemByPrimaryKey(FState.R3300ID)) {
            user.SoftwareVersion = controller->GetSoftwareVersion();
            user.HardwareVersion = controller->GetHardwareVersion();
            if (FState.MonitorType == R3302Model)
                user.Timezone = controller->GetTimeZone();
        }
    }
    // Placed after both branches so that placeholders are hidden whether the details came from the
    // server or from the list.
    HideUnknownVersions(user);
    user.Host = controllers.GetConnectionDescription(FState.R3300ID);

    module.SetUserDetails(user.User, user.Host, user.SoftwareVersion, user.HardwareVersion, user.Timezone,
                          user.SerialNumber);
    const TStringDetailDisplayGroups &groups = FState.Groups;
    module.ApplyMeasurementTypes(FState.MeasurementTypes, groups.Graph, groups.Table, groups.MonoblockStats,
                                 groups.StringStats);
    module.SetCorvaneLogo(Logo(calls, "CorvaneLogo"));
    module.SetCompanyLogo(Logo(calls, "CompanyLogo"));

    TDataPointWithLimits readings;
    // Taken after the title dialog has closed, so the report holds the readings of that moment and
    // not those from when the command was given.
    FState.PointBroker.TakeCopy(readings);
    const TDateTime timestamp = FSelectedDate ? *FSelectedDate : Now();
    module.CreateReport(details.Title, FState.R3300ID, FState.MonitorType, details.SiteName, FState.StringNumber,
                        FState.StringName, OutputStringState(), timestamp, !FSelectedDate, fileName, readings,
                        FState.ShowLimits, FWindow, false, settings.ReportFont, open);
    // True means that the operator did not cancel; a failed write leaves this method as an
    // exception instead.
    return true;
}

bool TStringDetailOutputs::SaveReport(const std::string &fileName, bool open)
{
    // The two PDF methods call the overload with the module argument, not this one, so there is no
    // recursion.
    return FState.MonitorIsLithium ? SaveLithiumPDFFile(fileName, open) : SavePDFFile(fileName, open);
}

void TStringDetailOutputs::SaveToFile(bool bothLoaded)
{
    if (!bothLoaded)
        return;
    // Holding the shared pointer for the whole method keeps the dialogs alive while a modal one is
    // open and for the error messages below.
    const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs();
    if (!dialogs)
        return;
    platform::TFileDialogOptions options;
    options.Title = "Save string detail report";
    options.Folder = StringDetailFolder();
    options.FileName = FileStem();
    options.Filter = "(*.csv);;(*.pdf)";
    std::optional<std::string> chosen = dialogs->SaveFileName(options);
    if (!chosen)
        return;
    // The default extension, for a name typed without one.
    if (std::filesystem::path(*chosen).extension().empty())
        *chosen += ".pdf";
    try {
        // Stays false for an unknown extension and for a cancelled title dialog, so neither is
        // announced.
        bool written = false;
        if (HasExtension(*chosen, ".CSV")) {
            SaveCSVFile(*chosen);
            written = true;
        } else if (HasExtension(*chosen, ".PDF")) {
            // The saved report is not opened; only PreviewReport asks for that.
            written = SaveReport(*chosen, false);
        } else {
            dialogs->MessageDlg("Unknown file extension", platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
        }
        if (written)
            Announce();
    } catch (const std::exception &e) {
        dialogs->MessageDlg("Unable to save file " + *chosen + " .\r\n" + e.what(), platform::TMsgDlgType::Error,
                            platform::TMsgDlgButtons::Ok);
    }
}

void TStringDetailOutputs::PreviewReport()
{
    // There is no try block here, unlike in SaveToFile, so the caller has to handle what the
    // report raises. A cancelled title dialog just skips the announcement.
    if (SaveReport(StringDetailFolder() + "/" + FileStem() + ".pdf", true))
        Announce();
}
