#include "emaildispatcher/uThreadDirectDataEmails.h"

#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "KroShare/uArchive.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uVeltoSecurity.h"

#include <algorithm>
#include <filesystem>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

constexpr int DirectDataPriority = 100;
constexpr std::string_view Prefix = "[DirectExport]";

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A name that cannot be looked up (too long, say) counts as free: writing
// the archive then fails with the reason.
bool Exists(const fs::path &path)
{
    std::error_code error;
    const fs::file_type type = fs::symlink_status(path, error).type();
    return !error && type != fs::file_type::not_found;
}

// The last extension given with or without its dot, as ".bin".
std::string DottedExtension(const std::string &extension)
{
    const std::string lower = LowerCase(extension);
    return lower.starts_with('.') ? lower : "." + lower;
}

} // namespace

std::string DirectDataArchivePassword(const std::string &storeFile)
{
    try {
        if (std::string password = TVeltoSecurity(storeFile).ReadData(VeltoSecuritySlot::DirectDataArchivePassword);
            !password.empty())
            return password;
    } catch (const std::exception &) {
        // Without a store the shared default stands.
    }
    return std::string(DefaultDirectDataArchivePassword);
}

TThreadDirectDataEmails::TThreadDirectDataEmails(TDirectDataEmailsOptions options,
                                                 const TEmailConfiguration &configuration, TCvCSVLog &log)
    : FOptions(std::move(options)),
      FConfiguration(configuration),
      FLog(log),
      FTrigger((fs::path(configuration.ProgramFolder()) / "DirectDataEmail.Trigger").string()),
      FOutbox(FOptions.OutboxFolder, FOptions.CounterFile, FOptions.ObjectKey),
      FDaily(Now(), configuration.ExportSchedule),
      FThread("TThreadDirectDataEmails", [this](TKroThread &thread) { Execute(thread); })
{
    FThread.Start();
}

TThreadDirectDataEmails::~TThreadDirectDataEmails() = default;

void TThreadDirectDataEmails::Terminate()
{
    FThread.RequestStop();
}

void TThreadDirectDataEmails::Stop()
{
    FThread.Stop();
}

void TThreadDirectDataEmails::Execute(TKroThread &thread)
{
    const std::string prefix(Prefix);
    FLog.Log(prefix + "Data Emails Schedule:" + FormatDateTime("hh:nn:ss", FConfiguration.ExportSchedule));
    FLog.Log(prefix + "Scan Folder:" + FConfiguration.DirectExportsDrop);
    FLog.Log(prefix + "Testing/Trigger Filename:" + FTrigger);
    while (!thread.StopRequested()) {
        try {
            if (FDaily.Due(Now()))
                Pack(thread);
        } catch (const std::exception &) {
            // The next day packs again; the files stay until then.
        }
        try {
            if (fs::exists(FTrigger)) {
                FLog.Log(prefix + "Testing/Trigger Begin");
                fs::remove(FTrigger);
                Pack(thread);
                FLog.Log(prefix + "Testing/Trigger Finished");
            }
        } catch (const std::exception &e) {
            FLog.Log(prefix + "Exception:" + ExceptionClassName(e) + "-" + e.what());
        }
        try {
            MailArchives();
        } catch (const std::exception &) {
            // The archives stay for the next pass.
        }
        thread.Sleep(FOptions.Pass);
    }
}

void TThreadDirectDataEmails::Pack(TKroThread &thread)
{
    std::vector<std::string> folders;
    std::error_code error;
    for (fs::directory_iterator it(FConfiguration.DirectExportsDrop, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->path().filename().string().starts_with('.'))
            folders.push_back(it->path().string());
    }
    std::sort(folders.begin(), folders.end());
    for (const std::string &folder : folders) {
        if (thread.StopRequested())
            return;
        PackFolder(folder);
        thread.Sleep(FOptions.FolderPause);
    }
}

void TThreadDirectDataEmails::PackFolder(const std::string &folder)
{
    const std::vector<std::string> files = ListFiles(folder, {".xml", ".csv", ".dat"});
    for (const std::vector<std::string> &group : SplitIntoGroups(files, FConfiguration.FilesPerZip))
        if (WriteArchive(folder, group))
            DeleteFiles(group, FLog, Prefix);
}

bool TThreadDirectDataEmails::WriteArchive(const std::string &folder, const std::vector<std::string> &files)
{
    try {
        fs::create_directories(FConfiguration.DirectExportsZip);
        const bool sevenZip = LowerCase(FConfiguration.Format) == "7z";
        const std::string archiveExtension = sevenZip ? ".7z" : ".zip";
        const std::string finalExtension =
            FConfiguration.Extension.empty() ? archiveExtension : DottedExtension(FConfiguration.Extension);
        // The first number free under both names: a renamed archive of an
        // earlier group must not be replaced by the next one.
        const std::string stem = fs::path(folder).filename().string() + "_" + FormatDateTime("dd-mmm-yy", Now()) + "_";
        const fs::path zipFolder(FConfiguration.DirectExportsZip);
        int k = 1;
        while (Exists(zipFolder / (stem + std::to_string(k) + archiveExtension)) ||
               Exists(zipFolder / (stem + std::to_string(k) + finalExtension)))
            ++k;
        const fs::path archive = zipFolder / (stem + std::to_string(k) + archiveExtension);
        if (sevenZip) {
            std::vector<std::string> names;
            for (const std::string &file : files)
                names.push_back(fs::path(file).filename().string());
            Write7zArchive(archive.string(), folder, names, FOptions.ArchivePassword);
        } else {
            TZipArchiveWriter writer(archive.string(), FOptions.ArchivePassword);
            for (const std::string &file : files)
                writer.AddFile(file);
            writer.Save();
        }
        if (finalExtension != archiveExtension) {
            std::error_code error;
            fs::rename(archive, zipFolder / (stem + std::to_string(k) + finalExtension), error);
            if (error) {
                fs::remove(archive, error);
                throw EArchive("Unable to rename the archive " + archive.string());
            }
        }
        return true;
    } catch (const std::exception &e) {
        FLog.Log(std::string(Prefix) + "Failed to write an archive of " + std::to_string(files.size()) +
                 " files of " + folder + ", kept for the next run:" + ExceptionClassName(e) + "-" + e.what());
        return false;
    }
}

void TThreadDirectDataEmails::MailArchives()
{
    std::vector<std::string> archives;
    std::error_code error;
    for (fs::directory_iterator it(FConfiguration.DirectExportsZip, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        // Hidden names are archives still being written.
        if (it->is_regular_file(typeError) && !it->path().filename().string().starts_with('.'))
            archives.push_back(it->path().string());
    }
    if (archives.empty())
        return;
    std::sort(archives.begin(), archives.end());
    const TDateTime now = Now();
    TFileEmailTemplate email;
    email.Subject = "Remote Data " + FConfiguration.Company + "-" + FConfiguration.Facility + "-" +
                    FConfiguration.CountryCode + " (" + std::to_string(DaysSince2000(now)) + ")" + " (" +
                    FormatDateTime("dd-mm-yy", now) + ")";
    email.SenderAddress = FConfiguration.ExportSenderAddress;
    email.SenderDescription = FConfiguration.ExportSenderDescription;
    email.Priority = DirectDataPriority;
    email.ExpiryHours = FConfiguration.ExportExpiry;
    email.Addresses = FConfiguration.ExportEmail;
    MailFileGroups(FOutbox, email, archives, FConfiguration.ExportFilesPerEmail, FLog, Prefix);
}

} // namespace emaildispatcher
