// The PDF conversion library: turns a report archive into a PDF beside it.
// Report programs and the client load it from their folder and call its one
// export; it keeps nothing between calls but the Qt application it may have
// had to create.

#include "KroShare/uKroExceptions.h"
#include "reports/uReportArchive.h"
#include "reports/uReportPdfReplay.h"
#include "reports/uTobrelleOptions.h"

#include <QGuiApplication>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

using namespace kroshare;

namespace {

// The options and the error file are the process's: one call at a time.
std::mutex ConversionLock;

// The library file's own path, wherever the caller loaded it from.
std::filesystem::path LibraryPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&LibraryPath), &info) == 0 || info.dli_fname == nullptr)
        throw EOSError("The conversion library cannot find its own file");
    return std::filesystem::absolute(info.dli_fname);
}

// Replaces the error file with the error; a failure to write it is ignored.
void WriteErrorFile(const std::filesystem::path &errorFile, const std::exception &error)
{
    std::ofstream out(errorFile, std::ios::trunc);
    out << ExceptionClassName(error) << ':' << error.what() << '\n' << "Filename:" << errorFile.string() << '\n';
}

void Log(const std::string &line)
{
    std::fprintf(stderr, "Tobrelle: %s\n", line.c_str());
}

// Fonts need a GUI application. A caller without a Qt application gets one
// on the offscreen platform, kept for the life of the process (freeing it at
// exit would run after Qt's own globals are gone); the caller's C locale,
// which creating it switches, is put back.
void EnsureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr) {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
            throw reports::EReportPdfError("The calling program's Qt application cannot draw");
        return;
    }
    static int argc = 3;
    static char name[] = "Tobrelle", platformOption[] = "-platform", platform[] = "offscreen";
    static char *argv[] = {name, platformOption, platform, nullptr};
    const std::string callerLocale = std::setlocale(LC_ALL, nullptr);
    static QGuiApplication *const application = new QGuiApplication(argc, argv);
    (void)application;
    std::setlocale(LC_ALL, callerLocale.c_str());
}

// One attempt; a failure goes to the error file.
bool Convert(const std::string &archive, const std::filesystem::path &errorFile)
{
    try {
        const reports::TRecordedReport report = reports::ReadReportArchive(archive);
        reports::WriteReportPdf(report, reports::PdfNameOf(archive));
        return true;
    } catch (const std::exception &error) {
        WriteErrorFile(errorFile, error);
        return false;
    }
}

int32_t ConvertArchive(const char *archivePath)
{
    std::filesystem::path errorFile;
    try {
        const std::filesystem::path library = LibraryPath();
        errorFile = std::filesystem::path(library).replace_extension(".txt");
        if (archivePath == nullptr)
            throw EConvertError("No archive file name was given");
        const reports::TTobrelleOptions options =
            reports::ReadTobrelleOptions((library.parent_path() / "CvTobrelle.ini").string());
        // Qt's PDF writer always embeds its fonts with Unicode maps and has
        // no compression settings: the options are read but change nothing.
        Log("options " + reports::DescribeTobrelleOptions(options) +
            " (font encoding and compression have no effect; fonts are always embedded)");
        EnsureGuiApplication();
        const std::string archive = archivePath;
        if (Convert(archive, errorFile))
            return 0;
        if (options.RetryWithEmbedded && !options.EmbedAllFonts) {
            Log("the conversion of " + archive + " failed; trying once more");
            if (Convert(archive, errorFile))
                return 0;
        }
        return 2;
    } catch (const std::exception &error) {
        if (!errorFile.empty())
            WriteErrorFile(errorFile, error);
        return 2;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t ConvertRBArchiveToPDF(const char *archivePath)
{
    try {
        const std::lock_guard lock(ConversionLock);
        return ConvertArchive(archivePath);
    } catch (...) {
        return 2;
    }
}
