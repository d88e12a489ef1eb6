/*
 * Handles the client's calls that work on files, the machine and the process, and decides which
 * paths and names such a call may use. Path helpers turn the loaded settings into full paths, and
 * name checks filter what the client sent before it reaches a file, an ini key or the catalogue.
 * Each handler reads its request first, does its work, and opens the writer only once the result
 * is known. Where a handler catches an exception, the client still gets a well-formed reply
 * holding an empty, false or zero value. Listing and fetching log files go through the same file
 * rule, so a change to it affects both.
 */
#include "server/calls/uRPCServerStatsFiles.h"

#include "KroShare/uFileInformation.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroStrings.h"
#include "platform/uSystemInformation.h"
#include "protocol/uCvBitmap.h"
#include "server/calls/uCompanyLogoImage.h"
#include "server/calls/uRPCServerStatsHandler.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace server {

namespace fs = std::filesystem;

namespace {

// A folder setting as loaded: absolute, or relative to the program folder.
std::string SettingFolder(const TServerServices &services, const std::string &folder)
{
    // An empty setting counts as relative and so yields the program folder itself. Callers that
    // treat "not set" differently have to test the setting before calling this.
    const fs::path path(folder);
    return (path.is_absolute() ? path : fs::path(services.Settings().ProgramFolder) / path).string();
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char holds for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// The folder and everything below it, resolved; empty when it cannot be.
fs::path Resolved(const fs::path &path)
{
    std::error_code error;
    // weakly_canonical follows symbolic links and folds "..", and it accepts a tail that does not
    // exist. A path is therefore judged by where it leads: /srv/app/../other/a.log becomes
    // /srv/other/a.log and falls outside /srv/app.
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path() : resolved;
}

// Whether `path` is `folder` or lies below it, compared part by part, so
// that a sibling whose name begins with the folder's name is outside.
bool IsWithin(const fs::path &folder, const fs::path &path)
{
    auto part = path.begin();
    for (const fs::path &folderPart : folder) {
        // A folder written with a trailing slash ends in an empty part: "/srv/app/" gives "/",
        // "srv", "app" and "". Without the skip that empty part would be compared with the file's
        // next part and nothing would lie within the folder.
        if (folderPart.empty())
            continue;
        // Running out of parts means that the path is shorter than the folder, hence above it.
        // With the folder /srv/app, the path /srv/app2/a.log fails here because "app2" differs
        // from "app" as a whole part.
        if (part == path.end() || *part != folderPart)
            return false;
        ++part;
    }
    return true;
}

// Settings files beside the programs that hold passwords or name where they are.
constexpr std::array<std::string_view, 3> SecretSettingsFiles{"cvemaildispatcher.ini", "importer.ini",
                                                              "cvmonitorserver.ini"};

// A BMP file of no pixels: what a fetch answers when it has no logo.
std::string EmptyBitmap()
{
    // The 54 bytes are the 14-byte file header and the 40-byte information header. Width, height
    // and the remaining fields stay zero from the fill, so only the fields that need another value
    // are set below.
    std::string bmp(54, '\0');
    // BMP numbers are little-endian. The value 54 is stored as the bytes 54, 0, 0, 0, whatever the
    // byte order of the machine.
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<char>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54);  // file size
    put32(10, 54); // pixel offset
    put32(14, 40); // information header size
    bmp[26] = 1;   // planes
    bmp[28] = 24;  // bits per pixel
    return bmp;
}

std::string FileErrorText(const std::string &suffix)
{
    return "Error codes." + suffix + " file not found";
}

} // namespace

namespace ServerStatsFiles {

std::string ServerIniPath(const TServerServices &services)
{
    return (fs::path(services.Settings().ProgramFolder) / "CvMonitorServer.ini").string();
}

std::string DispatcherIniPath(const TServerServices &services)
{
    // A relative e-mail folder is taken from the program folder by SettingFolder, so the result
    // does not depend on the working directory of the process.
    return (fs::path(SettingFolder(services, services.Settings().Directories.EmailServer)) / "CvEmailDispatcher.ini")
        .string();
}

std::string ReportsIniPath(const TServerServices &services)
{
    return (fs::path(SettingFolder(services, services.Settings().Directories.ReportServer)) / "reports.ini").string();
}

bool IsSafeLogoName(std::string_view name)
{
    // An empty name passes this test. UploadCompanyLogo catches that case itself, through the file
    // name it derives.
    return name.find_first_of("\r\n=[]") == std::string_view::npos;
}

bool IsPlainIdentifier(std::string_view name)
{
    // all_of is true for an empty range, so emptiness needs its own test.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '$';
    });
}

// Works on the resolved path, so neither ".." nor a symbolic link can carry a file across the
// folder boundary. The tests run from the widest to the narrowest: place, extension, then the
// extra rules that concern .ini files alone. ListLogFiles uses it to filter its list and
// FetchLogFile to check the path a client sends back, so a path made up by the client meets the
// same rule.
bool IsListedLogFile(const TServerServices &services, const std::string &path)
{
    const TServerParameters &settings = services.Settings();
    const fs::path folder = Resolved(settings.ProgramFolder);
    const fs::path file = Resolved(path);
    // Resolved returns an empty path on failure, and an empty folder has no parts, so IsWithin
    // would accept every file for it. The emptiness tests must therefore come before it.
    if (folder.empty() || file.empty() || !IsWithin(folder, file) || file == folder)
        return false;
    // Extension and name are lowered once here, so "Trace.LOG" is treated like "trace.log".
    const std::string extension = Lower(file.extension().string());
    const std::string name = Lower(file.filename().string());
    if (extension != ".txt" && extension != ".log" && extension != ".ini")
        return false;
    if (name == "security.dat")
        return false;
    // Text and log files are settled at this point; the rules below concern settings files only.
    if (extension != ".ini")
        return true;
    // The name is already in lower case, so entries of SecretSettingsFiles must be written in
    // lower case to match at all.
    if (std::find(SecretSettingsFiles.begin(), SecretSettingsFiles.end(), name) != SecretSettingsFiles.end())
        return false;
    // E-mail object and test-request folders keep enciphered credentials in
    // their .ini files, and so does the dispatcher's own folder.
    const fs::path dispatcher = Resolved(SettingFolder(services, settings.Directories.EmailServer));
    // The setting itself is tested for emptiness because SettingFolder turns an empty one into the
    // program folder, and then every .ini file would count as the dispatcher's.
    if (!settings.Directories.EmailServer.empty() && !dispatcher.empty() && IsWithin(dispatcher, file))
        return false;
    // Starts at the first part below the program folder, so an "email" in the program folder's own
    // path has no effect. The last part, the file name, is left out of the test. With the folder
    // /srv/app, the file /srv/app/Email1/a.ini is refused, while /srv/app/emailnotes.ini is not
    // refused by this loop.
    for (auto part = std::next(file.begin(), std::distance(folder.begin(), folder.end())); part != file.end();
         ++part)
        if (std::next(part) != file.end() && Lower(part->string()).starts_with("email"))
            return false;
    return true;
}

} // namespace ServerStatsFiles

using namespace ServerStatsFiles;

namespace {

// The text after the last backslash, slash or colon of a logo name.
std::string FileNamePart(std::string_view name)
{
    // Backslash and colon are searched for as well because clients may send Windows paths, which
    // std::filesystem on Linux would take as one long name. "C:\logos\north.bmp" gives
    // "north.bmp", and a name that ends in a separator gives an empty text.
    const std::size_t last = name.find_last_of("\\/:");
    return std::string(last == std::string_view::npos ? name : name.substr(last + 1));
}

// The image folder of reports.ini: a relative one, and none at all, lie in
// the folder of reports.ini, which is where the report server reads them.
fs::path ImagesFolder(const TIniFile &reports, std::string_view defaultFolder)
{
    // With reports.ini in /srv/reports, an ImagesPath of "images" gives /srv/reports/images, while
    // an absolute ImagesPath is used as it stands.
    const fs::path folder(reports.ReadString("Main", "ImagesPath", defaultFolder));
    return folder.is_absolute() ? folder : fs::path(reports.FileName()).parent_path() / folder;
}

// Logos larger than this are no pictures a report shows.
constexpr std::uintmax_t MaxLogoFileBytes = CvMaxBitmapBytes;

} // namespace

// The logo is stored as a JPEG file in the report server's image folder and
// named in its reports.ini; a name that would change other lines of that
// file is refused before anything is written.
void TRPCServerStatsHandler::UploadCompanyLogo()
{
    std::string name;
    std::optional<TRgbImage> image;
    {
        // The name precedes the bitmap in the request and must be read in that order. The block
        // ends the reader's life before the reply is built.
        const auto reader = NewReader();
        name = reader->GetParam();
        try {
            image = DecodeBitmap(reader->GetBitmap());
        } catch (const std::exception &) {
            // A picture that cannot be decoded is no error for the connection: the image stays
            // empty, the block that writes files is skipped, and the client is told false.
            image.reset();
        }
    }
    // The extension is appended, not replaced: "C:\logos\north.bmp" is stored as "north.bmp.jpg".
    // The full name stays the key in reports.ini, and the file name becomes its value.
    const std::string fileName = FileNamePart(name) + ".jpg";
    bool saved = false;
    // A file name of just ".jpg" means that the logo name was empty or ended in a separator, which
    // leaves nothing to name the file by.
    if (image && IsSafeLogoName(name) && fileName != ".jpg") {
        TIniFile reports(ReportsIniPath(Services()));
        try {
            const fs::path folder = ImagesFolder(reports, ".");
            fs::create_directories(folder);
            // Encoding comes before the file is opened, so a failing encoder leaves no partial
            // file behind.
            const std::string jpeg = EncodeJpeg(*image);
            // Written aside and renamed, so the report server never reads
            // half a picture.
            const fs::path part = folder / (fileName + ".part");
            std::ofstream file(part, std::ios::binary | std::ios::trunc);
            file.write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
            // Closing flushes what is still buffered, so a full disk may show only now. The stream
            // state has to be read after this, or a cut-off picture could be renamed into place.
            file.close();
            saved = file.good();
            // Both names lie in the same folder, hence on one file system, where a rename replaces
            // an existing logo in a single step.
            if (saved)
                fs::rename(part, folder / fileName);
            else
                fs::remove(part);
        } catch (const std::exception &) {
            saved = false;
        }
        reports.WriteString("Images", name, fileName);
    }
    const auto writer = NewWriter(true);
    writer->AddBoolean(saved);
    writer->Commit();
}

// Looks the name up in reports.ini, reads the JPEG file it points to and sends it back as a
// bitmap. A missing, oversized or undecodable file gives the same answer: false, followed by a
// bitmap without pixels. The reply thus carries both values in either case, and the client can
// read it the same way.
void TRPCServerStatsHandler::GetCompanyLogo()
{
    const std::string name = NewReader()->GetParam();
    std::string bitmap;
    try {
        const TIniFile reports(ReportsIniPath(Services()));
        // Only the file name part of the entry is used, so an entry that holds a path still leads
        // to a file in the image folder. The third argument serves a logo that has no entry.
        const std::string fileName = FileNamePart(reports.ReadString("Images", name, "Corvane.bmp"));
        const fs::path path = ImagesFolder(reports, "") / fileName;
        // The size is checked before reading because the whole file is taken into memory.
        if (!fileName.empty() && fs::is_regular_file(path) && fs::file_size(path) <= MaxLogoFileBytes) {
            std::ifstream file(path, std::ios::binary);
            const std::string jpeg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (!file.bad())
                bitmap = EncodeBitmap(DecodeJpeg(jpeg));
        }
    } catch (const std::exception &) {
        bitmap.clear();
    }
    const auto writer = NewWriter(true);
    writer->AddBoolean(!bitmap.empty());
    writer->AddBitmap(bitmap.empty() ? EmptyBitmap() : bitmap);
    writer->Commit();
}

void TRPCServerStatsHandler::GetErrorCodeFile()
{
    const std::string suffix = NewReader()->GetParam();
    // The not-found text is prepared first and replaced only after a complete read, so a refused
    // suffix, a missing file and a read error look alike to the client.
    std::string reply = FileErrorText(suffix);
    // The suffix becomes part of a file name: "de" opens "Error codes.de" in the program folder.
    // Separators and ".." are refused because they could lead out of that folder.
    if (suffix.find_first_of("\\/:") == std::string::npos && suffix.find("..") == std::string::npos) {
        std::ifstream file(fs::path(Services().Settings().ProgramFolder) / ("Error codes." + suffix), std::ios::binary);
        if (file) {
            std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (!file.bad())
                reply = std::move(text);
        }
    }
    const auto writer = NewWriter(true);
    writer->AddBytes(reply);
    writer->Commit();
}

// Walks the program folder once per extension, so the reply holds the .txt files first, then .log,
// then .ini. The ids run on across the three passes and are unique within one reply, but they
// identify nothing between calls.
void TRPCServerStatsHandler::ListLogFiles()
{
    NewReader()->GetBoolean();
    const std::string programFolder = Services().Settings().ProgramFolder;
    TFileInformations list;
    int key = 0;
    for (const std::string_view extension : {".txt", ".log", ".ini"}) {
        // The files of a folder, then each subfolder depth-first.
        const auto walk = [&](const auto &self, const fs::path &folder) -> void {
            // Subfolders are collected and visited after the loop, which puts a folder's own files
            // ahead of those below it.
            std::vector<fs::path> subfolders;
            std::error_code error;
            // With the error code passed in, a folder that cannot be opened yields an empty range
            // and is passed over instead of ending the whole listing.
            for (const fs::directory_entry &entry : fs::directory_iterator(folder, error)) {
                std::error_code entryError;
                // Linked folders are not entered, since a link to a parent folder would make the
                // recursion endless.
                if (entry.is_directory(entryError) && !entry.is_symlink(entryError)) {
                    subfolders.push_back(entry.path());
                    continue;
                }
                if (Lower(entry.path().extension().string()) != extension ||
                    !IsListedLogFile(Services(), entry.path().string()))
                    continue;
                const auto size = entry.file_size(entryError);
                const auto modified = entry.last_write_time(entryError);
                if (entryError)
                    continue;
                auto *info = static_cast<TFileInformation *>(list.Add());
                info->SetFileInformationID(key++);
                info->SetFilename(entry.path().string());
                // The size field has 32 bits, so a file of 3,221,225,472 bytes is listed as
                // 2,147,483,647 instead of wrapping to a negative number.
                info->SetFilesize(static_cast<std::int32_t>(std::min<std::uintmax_t>(size, INT32_MAX)));
                info->SetFilemodified(
                    LocalDateTimeFromSystem(std::chrono::file_clock::to_sys(modified)));
                info->EndUpdate();
            }
            for (const fs::path &subfolder : subfolders)
                self(self, subfolder);
        };
        // The lambda gets itself as an argument because a lambda has no name by which it could
        // call itself.
        walk(walk, programFolder);
    }
    const auto writer = NewWriter(true);
    writer->AddItems(list);
    writer->Commit();
}

// Serves one piece of a log file, so a client can fetch a large file in several calls. An empty
// reply stands for a refused path, a bad range, an offset at or past the end, or a read error; the
// client cannot tell these apart.
void TRPCServerStatsHandler::FetchLogFile()
{
    std::string path;
    std::int32_t offset = 0, length = 0;
    {
        const auto reader = NewReader();
        path = reader->GetParam();
        offset = reader->GetInteger();
        length = reader->GetInteger();
    }
    std::string bytes;
    try {
        // The range is tested before the path, which spares the file system work for a request
        // that cannot succeed. The length must be positive before it is cast to an unsigned size
        // below.
        if (offset >= 0 && length > 0 && IsListedLogFile(Services(), path)) {
            std::ifstream file(Resolved(path), std::ios::binary);
            if (file && file.seekg(offset)) {
                bytes.resize(static_cast<std::size_t>(length));
                file.read(bytes.data(), length);
                // A read that reaches the end sets the fail and end flags but not bad, so the
                // shorter piece is kept. For a file of 1000 bytes, offset 900 and length 500 give
                // 100 bytes.
                bytes.resize(file.bad() ? 0 : static_cast<std::size_t>(file.gcount()));
            }
        }
    } catch (const std::exception &) {
        bytes.clear();
    }
    const auto writer = NewWriter(true);
    writer->AddBytes(bytes);
    writer->Commit();
}

// Builds a list of "name=value" lines and sends it as one comma text. Lines with a blank value,
// such as "ProcessMemory= ", head a group. The texts left of the equals sign are part of what the
// client receives, so renaming one changes the reply.
void TRPCServerStatsHandler::FetchSystemInformation()
{
    NewReader()->GetBoolean();
    std::string reply;
    try {
        using platform::FormatByteSize;
        std::vector<std::string> lines{"Computer Info= ", "Uptime=" + platform::UpTime()};
        std::array<char, 64> speed{};
        // to_chars ignores the locale, so the decimal separator is a point on every machine.
        const auto written = std::to_chars(speed.data(), speed.data() + speed.size(), platform::GetCPUSpeed(),
                                           std::chars_format::general, 15);
        lines.push_back("CPU Speed=" + std::string(speed.data(), written.ptr));
        lines.push_back("CPU Vendor=" + platform::GetCPUVendor());
        lines.push_back("Windows User=" + platform::GetUserFromWindows());
        lines.push_back("Computer Net Name=" + platform::GetComputerNetName());
        lines.push_back("Processors=" + std::to_string(platform::ProcessorCount()));
        lines.push_back("PageSize=" + FormatByteSize(platform::MemoryPageSize()));
        const auto memory = platform::GlobalMemoryStatus();
        // Without the memory status the whole reply becomes empty through the handler below,
        // whereas missing process counters only drop their own group.
        if (!memory)
            throw Exception("The memory status cannot be read");
        lines.push_back("GlobalMemory= ");
        lines.push_back("MemoryLoad=" + std::to_string(memory->MemoryLoad));
        lines.push_back("TotalPhys=" + FormatByteSize(memory->TotalPhys));
        lines.push_back("AvailPhys=" + FormatByteSize(memory->AvailPhys));
        lines.push_back("TotalPageFile=" + FormatByteSize(memory->TotalPageFile));
        lines.push_back("AvailPageFile=" + FormatByteSize(memory->AvailPageFile));
        lines.push_back("TotalVirtual=" + FormatByteSize(memory->TotalVirtual));
        lines.push_back("AvailVirtual=" + FormatByteSize(memory->AvailVirtual));
        if (const auto process = platform::ProcessMemoryCounters()) {
            lines.push_back("ProcessMemory= ");
            lines.push_back("PageFaultCount=" + std::to_string(process->PageFaultCount));
            lines.push_back("PeakWorkingSetSize=" + FormatByteSize(process->PeakWorkingSetSize));
            lines.push_back("WorkingSetSize=" + FormatByteSize(process->WorkingSetSize));
            lines.push_back("QuotaPeakPagedPoolUsage=" + FormatByteSize(process->QuotaPeakPagedPoolUsage));
            lines.push_back("QuotaPagedPoolUsage=" + FormatByteSize(process->QuotaPagedPoolUsage));
            lines.push_back("QuotaPeakNonPagedPoolUsage=" + FormatByteSize(process->QuotaPeakNonPagedPoolUsage));
            lines.push_back("QuotaNonPagedPoolUsage=" + FormatByteSize(process->QuotaNonPagedPoolUsage));
            lines.push_back("PagefileUsage=" + FormatByteSize(process->PagefileUsage));
            lines.push_back("PeakPagefileUsage=" + FormatByteSize(process->PeakPagefileUsage));
        }
        reply = WriteCommaText(lines);
    } catch (const std::exception &) {
        reply.clear();
    }
    const auto writer = NewWriter(true);
    writer->AddParam(reply);
    writer->Commit();
}

void TRPCServerStatsHandler::GetTableCount()
{
    const std::string table = NewReader()->GetParam();
    std::int32_t count = 0;
    try {
        // A name that is no plain identifier never reaches the catalogue. It is answered with 0,
        // as are a failed count and an empty table.
        if (IsPlainIdentifier(table))
            count = GetEngine().Catalogue().GetTableCount(table);
    } catch (const std::exception &) {
        count = 0;
    }
    const auto writer = NewWriter(true);
    writer->AddInteger(count);
    writer->Commit();
}

void TRPCServerStatsHandler::GetMemoryUsage()
{
    const std::string program = NewReader()->GetParam();
    std::int64_t size = 0;
    try {
        size = platform::GetServiceMemorySize(program);
    } catch (const std::exception &) {
        size = 0;
    }
    const auto writer = NewWriter(true);
    // The reply has 32 bits, so larger sizes are reported as 2,147,483,647 and a negative result
    // as 0.
    writer->AddInteger(static_cast<std::int32_t>(std::clamp<std::int64_t>(size, 0, INT32_MAX)));
    writer->Commit();
}

// The allocator's own report of its arenas goes beside the program; the
// name carries what the allocator has handed out.
void TRPCServerStatsHandler::TakeMemorySnapshot()
{
    NewReader()->GetBoolean();
    // mallinfo2 counts in size_t, so the figures do not wrap at 2 GB as those of the older
    // mallinfo do.
    const struct mallinfo2 info = mallinfo2();
    // The link leads to the running executable, so the snapshot lands beside it whatever the
    // working directory is.
    fs::path program = fs::read_symlink("/proc/self/exe");
    if (program.has_extension())
        program.replace_extension();
    // uordblks counts the bytes in use within the arenas and hblkhd those in separately mapped
    // blocks; their sum is what has been handed out. The time goes down to the second, so a second
    // snapshot of equal size within that second overwrites the first.
    const std::string path = program.string() + "_mem_snapshot(" + platform::FormatByteSize(info.uordblks + info.hblkhd) +
                             ")_" + FormatDateTime("yymmddhhnnss", Now()) + ".log";
    const std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    // unique_ptr does not call its deleter for a null pointer, so a failed fopen is not followed
    // by fclose. The exception leaves this method before a writer exists.
    if (!file || malloc_info(0, file.get()) != 0)
        throw Exception("The memory snapshot cannot be written to " + path);
    const auto writer = NewWriter(true);
    writer->AddParam(path);
    writer->Commit();
}

} // namespace server
