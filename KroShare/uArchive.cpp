#include "KroShare/uArchive.h"

#include "platform/uChildProcess.h"
#include "platform/uPlatformError.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <system_error>

namespace kroshare {

namespace fs = std::filesystem;

namespace {

// A hidden name beside `path`, unique in this process and among processes.
fs::path TemporaryPathBeside(const fs::path &path)
{
    static std::atomic<unsigned> counter{0};
    return path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
                                 std::to_string(counter++));
}

void RemoveQuietly(const fs::path &path) noexcept
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Moves the finished temporary to its path; the temporary goes either way.
void MoveIntoPlace(const fs::path &temporary, const fs::path &path)
{
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        RemoveQuietly(temporary);
        throw EArchive("Unable to write the archive " + path.string() + ": " + error.message());
    }
}

} // namespace

class TZipArchiveWriter::TImpl {
public:
    TImpl(std::string archivePath, const std::string &password, TZipWriterOptions options)
        : FPath(std::move(archivePath)), FTemporary(TemporaryPathBeside(FPath)), FOptions(options),
          FArchive(archive_write_new(), archive_write_free)
    {
        if (!FArchive)
            throw EArchive("Unable to write the archive " + FPath.string() + ": out of memory");
        try {
            Check(archive_write_set_format_zip(Handle()));
            Check(archive_write_set_format_option(Handle(), "zip", "compression", "deflate"));
            Check(archive_write_set_format_option(Handle(), "zip", "compression-level", "9"));
            if (!password.empty()) {
                const char *method = options.Encryption == TZipEncryption::Aes256 ? "aes256" : "zipcrypt";
                Check(archive_write_set_format_option(Handle(), "zip", "encryption", method));
                Check(archive_write_set_passphrase(Handle(), password.c_str()));
            }
            Check(archive_write_open_filename(Handle(), FTemporary.c_str()));
        } catch (const EArchive &) {
            RemoveQuietly(FTemporary);
            throw;
        }
    }

    ~TImpl()
    {
        // Freeing closes the file first.
        FArchive.reset();
        if (!FSaved)
            RemoveQuietly(FTemporary);
    }

    TImpl(const TImpl &) = delete;
    TImpl &operator=(const TImpl &) = delete;

    void AddFile(const std::string &path, const std::string &entryName)
    {
        UsableOrThrow();
        // Read whole before any header goes out, so an unreadable file
        // leaves the archive as it was.
        const auto fail = [&](const std::string &why) {
            return EArchive("Unable to add " + path + " to the archive " + FPath.string() + ": " + why);
        };
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw fail(std::strerror(errno));
        const std::unique_ptr<const int, void (*)(const int *)> closing(&fd, [](const int *f) { close(*f); });
        struct stat status{};
        if (fstat(fd, &status) != 0)
            throw fail(std::strerror(errno));
        if (!S_ISREG(status.st_mode))
            throw fail("not a file");
        std::string contents;
        contents.reserve(static_cast<std::size_t>(status.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw fail(std::strerror(errno));
            if (got == 0)
                break;
            contents.append(buffer, static_cast<std::size_t>(got));
        }
        AddEntry(entryName.empty() ? fs::path(path).filename().string() : entryName, contents, status.st_mtime);
    }

    void AddData(const std::string &entryName, std::string_view contents)
    {
        AddEntry(entryName, contents, std::time(nullptr));
    }

    void Save()
    {
        if (FSaved)
            throw EArchive("Unable to write the archive " + FPath.string() + ": already saved");
        UsableOrThrow();
        FClosed = true;
        if (archive_write_close(Handle()) != ARCHIVE_OK) {
            FBroken = true;
            throw EArchive("Unable to write the archive " + FPath.string() + ": " + ErrorText());
        }
        MoveIntoPlace(FTemporary, FPath);
        FSaved = true;
    }

private:
    void AddEntry(const std::string &name, std::string_view contents, time_t modified)
    {
        UsableOrThrow();
        if (!UsableName(name))
            throw EArchive("Unable to add an entry named \"" + name + "\" to the archive " + FPath.string() +
                           (FOptions.FolderNames ? ": not a relative file name" : ": not a bare file name"));
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(contents.size()));
        archive_entry_set_mtime(entry.get(), modified, 0);
        // A failure from here on leaves a partial entry: the archive is lost.
        if (archive_write_header(Handle(), entry.get()) != ARCHIVE_OK)
            Broken();
        std::size_t done = 0;
        while (done < contents.size()) {
            const la_ssize_t written = archive_write_data(Handle(), contents.data() + done, contents.size() - done);
            if (written <= 0)
                Broken();
            done += static_cast<std::size_t>(written);
        }
        if (archive_write_finish_entry(Handle()) != ARCHIVE_OK)
            Broken();
    }

    // Each component between "/" must be a plain name; only with folder
    // names may there be more than one.
    bool UsableName(std::string_view name) const
    {
        if (!FOptions.FolderNames && name.find('/') != std::string_view::npos)
            return false;
        std::size_t begin = 0;
        for (;;) {
            const std::size_t end = std::min(name.find('/', begin), name.size());
            const std::string_view part = name.substr(begin, end - begin);
            if (part.empty() || part == "." || part == "..")
                return false;
            if (end == name.size())
                return true;
            begin = end + 1;
        }
    }

    void UsableOrThrow() const
    {
        if (FBroken || FClosed)
            throw EArchive("Unable to write the archive " + FPath.string() + ": an earlier write failed");
    }

    [[noreturn]] void Broken()
    {
        FBroken = true;
        throw EArchive("Unable to write the archive " + FPath.string() + ": " + ErrorText());
    }

    void Check(int result)
    {
        if (result != ARCHIVE_OK)
            throw EArchive("Unable to write the archive " + FPath.string() + ": " + ErrorText());
    }

    std::string ErrorText() const
    {
        const char *text = archive_error_string(Handle());
        return text ? text : "unknown error";
    }

    archive *Handle() const { return FArchive.get(); }

    // Constant after construction.
    const fs::path FPath;
    const fs::path FTemporary;
    const TZipWriterOptions FOptions;
    std::unique_ptr<archive, decltype(&archive_write_free)> FArchive;
    // The one thread's state.
    bool FClosed = false;
    bool FBroken = false;
    bool FSaved = false;
};

TZipArchiveWriter::TZipArchiveWriter(std::string archivePath, std::string password, TZipWriterOptions options)
    : FImpl(std::make_unique<TImpl>(std::move(archivePath), password, options))
{
}

TZipArchiveWriter::~TZipArchiveWriter() = default;

void TZipArchiveWriter::AddFile(const std::string &path, const std::string &entryName)
{
    FImpl->AddFile(path, entryName);
}

void TZipArchiveWriter::AddData(const std::string &entryName, std::string_view contents)
{
    FImpl->AddData(entryName, contents);
}

void TZipArchiveWriter::Save()
{
    FImpl->Save();
}

namespace {

// The program's own account of a failure: its last lines that say something.
std::string LastWords(const std::string &output)
{
    std::string text;
    std::size_t begin = 0;
    while (begin < output.size()) {
        std::size_t end = output.find('\n', begin);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(begin, end - begin);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty() && line.find_first_not_of("-") != std::string::npos)
            text += (text.empty() ? "" : "; ") + line;
        begin = end + 1;
    }
    constexpr std::size_t kLongest = 1000;
    if (text.size() > kLongest)
        text = "…" + text.substr(text.size() - kLongest);
    return text;
}

std::string ReadAll(int fd)
{
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    return output;
}

// The switches every archive written through 7zz starts with. -p without a
// value: the password is read from standard input. -spd: a name is a name,
// never a wildcard; "--": nor a switch or a list file.
std::vector<std::string> SevenZipArguments(std::initializer_list<const char *> format, unsigned threads,
                                           const std::string &temporaryPath, const std::vector<std::string> &files)
{
    std::vector<std::string> arguments = {"7zz", "a"};
    arguments.insert(arguments.end(), format.begin(), format.end());
    if (threads > 0)
        arguments.push_back("-mmt=" + std::to_string(threads));
    for (const char *option : {"-p", "-y", "-spd", "-bsp0", "-bso1", "-bse1", "--"})
        arguments.emplace_back(option);
    arguments.push_back(temporaryPath);
    arguments.insert(arguments.end(), files.begin(), files.end());
    return arguments;
}

EArchive ArchiveFailure(const std::string &archivePath, const std::string &why)
{
    return EArchive("Unable to write the archive " + archivePath + ": " + why);
}

void CheckArchivePassword(const std::string &archivePath, const std::string &password)
{
    if (password.empty())
        throw ArchiveFailure(archivePath, "no password");
    if (password.find_first_of("\r\n") != std::string::npos)
        throw ArchiveFailure(archivePath, "the password holds a line break");
}

// Runs 7zz with `format` (and at most `threads` threads, unless 0) over `files` (names relative to `folder`, or
// absolute paths) into a temporary beside `archivePath`, which it then
// replaces. The temporary goes whatever happens.
void Run7zz(const std::string &archivePath, std::initializer_list<const char *> format, unsigned threads,
            const std::string &folder, const std::vector<std::string> &files, const std::string &password)
{
    std::error_code error;
    const fs::path target = fs::absolute(archivePath, error);
    if (error)
        throw ArchiveFailure(archivePath, error.message());
    const fs::path temporary = TemporaryPathBeside(target);
    RemoveQuietly(temporary);

    platform::TChildOptions options;
    options.WorkingFolder = folder;
    options.Output = platform::TChildStream::Pipe;
    options.Error = platform::TChildStream::Discard;
    // 7zz asks once for the password when its input is not a terminal.
    options.InputText = password + "\n";
    std::string output;
    platform::TChildEnd end;
    try {
        platform::TChildProcess child(SevenZipArguments(format, threads, temporary.string(), files), std::move(options));
        output = ReadAll(child.OutputPipe());
        end = child.WaitForEnd();
    } catch (const platform::EPlatformError &e) {
        RemoveQuietly(temporary);
        throw ArchiveFailure(archivePath, e.what());
    }
    if (end.Signalled || end.Code != 0) {
        RemoveQuietly(temporary);
        const std::string how = end.Signalled ? "7zz ended by signal " + std::to_string(end.Code)
                                              : "7zz exit code " + std::to_string(end.Code);
        const std::string words = LastWords(output);
        throw ArchiveFailure(archivePath, how + (words.empty() ? "" : ": " + words));
    }
    if (!fs::is_regular_file(temporary))
        throw ArchiveFailure(archivePath, "7zz wrote no archive");
    MoveIntoPlace(temporary, target);
}

} // namespace

void Write7zArchive(const std::string &archivePath, const std::string &folder,
                    const std::vector<std::string> &fileNames, const std::string &password)
{
    CheckArchivePassword(archivePath, password);
    if (fileNames.empty())
        throw ArchiveFailure(archivePath, "no files");
    for (const std::string &name : fileNames)
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            throw ArchiveFailure(archivePath, "\"" + name + "\" is not a bare file name");
    Run7zz(archivePath, {"-t7z", "-mx=9"}, 0, folder, fileNames, password);
}

void CompressTo7zSBB(const std::vector<std::string> &filePaths, const std::string &archivePath,
                     const std::string &password, unsigned threads)
{
    CheckArchivePassword(archivePath, password);
    if (filePaths.empty())
        throw ArchiveFailure(archivePath, "no files");
    // Given an absolute path, 7zz stores the file under its name alone; two
    // files of one name would make one entry hide the other.
    std::vector<std::string> absolutePaths;
    std::set<std::string> names;
    for (const std::string &path : filePaths) {
        std::error_code error;
        const fs::path absolute = fs::absolute(path, error);
        if (error || !fs::is_regular_file(absolute, error))
            throw ArchiveFailure(archivePath, "\"" + path + "\" is not a file");
        if (!names.insert(absolute.filename().string()).second)
            throw ArchiveFailure(archivePath, "two files are named \"" + absolute.filename().string() + "\"");
        absolutePaths.push_back(absolute.lexically_normal().string());
    }
    Run7zz(archivePath, {"-tzip", "-mm=LZMA", "-mx=9", "-mem=AES256"}, threads, "/", absolutePaths, password);
}

} // namespace kroshare
