/*
 * Tests the built conversion library from outside, through its exported function. Most tests run a
 * small C program in a child process against a copy of the library, then judge the printed result,
 * the log, the PDF and the error file. Two tests load the copy into the test process itself, to
 * cover an existing Qt application and concurrent calls. The last one inspects the symbols and
 * dependencies of the built files. Library, program and archives lie in separate folders, so a
 * file read or written in the wrong place shows up.
 */
#include "reports/tests/ReportArchiveSamples.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uReportArchive.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// The C caller's answer: its printed lines and its log.
struct TRun {
    // The raw status from waitpid, not the exit code: an exit with 127 reads as 32512 on Linux. It
    // tells only whether the caller ran to its end; a failed conversion still gives 0 here and
    // prints "result 2".
    int Status = -1;
    std::string Out;
    std::string Err;

    bool Has(const std::string &text) const { return Out.find(text) != std::string::npos; }
    bool Logged(const std::string &text) const { return Err.find(text) != std::string::npos; }
};

// A copy of the library and of its C caller in a folder of the test's own,
// as on an installed machine: the library reads its settings and writes its
// error file beside itself, wherever the caller lies.
class Tobrelle : public ::testing::Test {
protected:
    Tobrelle()
    {
        fs::create_directories(Library.parent_path());
        fs::create_directories(Program.parent_path());
        fs::create_directories(Archives);
        fs::copy_file(TOBRELLE_LIBRARY, Library);
        fs::copy_file(TOBRELLE_CONVERT, Program);
        // Beside the program and in its working folder: never read.
        WriteWholeFile(Program.parent_path() / "CvTobrelle.ini", "[PDF]\nretry_with_embeded=false\n");
    }

    // Runs the C caller on the archive, with no display and no Qt platform
    // named, under a locale that Qt's start-up would switch the caller to.
    TRun Convert(const fs::path &archive) const
    {
        std::vector<std::string> variables;
        for (char **variable = environ; *variable != nullptr; ++variable) {
            const std::string text = *variable;
            // The names are matched with their equals sign, so longer ones such as
            // QT_QPA_PLATFORM_PLUGIN_PATH pass through. "LC_" has none, so the whole family is
            // dropped and the LC_ALL added below is the one left.
            if (!text.starts_with("QT_QPA_PLATFORM=") && !text.starts_with("DISPLAY=") &&
                !text.starts_with("WAYLAND_DISPLAY=") && !text.starts_with("LC_") && !text.starts_with("LANG="))
                variables.push_back(text);
        }
        variables.push_back("LC_ALL=de_DE.UTF-8");
        // The pointers are taken only once the list of strings is complete, since a later
        // push_back could move the strings and leave the pointers dangling.
        std::vector<char *> environment;
        for (std::string &variable : variables)
            environment.push_back(variable.data());
        // execve finds the end of the list by this null pointer.
        environment.push_back(nullptr);
        // Every string is built before the fork. The child has only the forking thread, so a heap
        // lock held by another thread would stay locked there; it therefore makes plain system
        // calls and allocates nothing.
        const std::string library = Library.string(), program = Program.string(), path = archive.string(),
                          out = (Folder / "out.txt").string(), err = (Folder / "err.txt").string(),
                          workFolder = Program.parent_path().string();
        const char *argv[] = {program.c_str(), library.c_str(), path.c_str(), nullptr};

        const pid_t child = fork();
        if (child == 0) {
            const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // The child leaves by _exit, which neither flushes the stdio buffers copied from the
            // test process nor runs its exit handlers. The code 127 makes Status nonzero, so a
            // failed set-up is not taken for a conversion result.
            if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0 ||
                chdir(workFolder.c_str()) != 0)
                _exit(127);
            execve(argv[0], const_cast<char *const *>(argv), environment.data());
            _exit(127);
        }
        TRun run;
        // The output files are complete only after the child has ended, so they are read after
        // this wait.
        waitpid(child, &run.Status, 0);
        run.Out = ReadWholeFile(out);
        run.Err = ReadWholeFile(err);
        return run;
    }

    // Writes the bytes into the archives folder and returns the path. A second call with the same
    // name replaces the content, which the test of a repeated conversion relies on.
    fs::path Archive(const std::string &name, const QByteArray &bytes) const
    {
        const fs::path path = Archives / name;
        WriteWholeFile(path, bytes.toStdString());
        return path;
    }

    // The whole expected content of the error file. Tests compare for equality, so a second error
    // appended by the retry would fail them.
    std::string ErrorFileOf(const std::string &classAndMessage) const
    {
        return classAndMessage + "\nFilename:" + ErrorFile.string() + "\n";
    }

    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of their declaration.
    TTempFolder Folder;
    const fs::path Library = Folder / "bin/libTobrelle.so";
    const fs::path ErrorFile = Folder / "bin/libTobrelle.txt";
    const fs::path Program = Folder / "program/tobrelle_convert";
    const fs::path Archives = Folder / "archives";
};

TEST_F(Tobrelle, ConvertsAnArchiveIntoAPdfBesideIt)
{
    // The path is UTF-8.
    const fs::path archive = Archive("Bericht Süd 12.raf", reports::ArchiveBytesOf(SampleReport(3)));
    TRun run = Convert(archive);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(run.Has("result 0\n")) << run.Out << run.Err;
    // The extension is replaced by an upper-case one, which matters on a case-sensitive file
    // system.
    const std::string pdf = (Archives / "Bericht Süd 12.PDF").string();
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "3");
    EXPECT_EQ(PdfInfo(pdf, "Title"), "Battery voltages Süd");
    // Limiting pdftotext to page 2 shows that the pages come in order, not just that the text is
    // somewhere in the file.
    EXPECT_NE(CommandOutput("pdftotext -f 2 -l 2 '" + pdf + "' -").find("Sample page 2 of 3"), std::string::npos);
    // The caller's locale survives the application object the library made.
    EXPECT_TRUE(run.Has("locale before C\nlocale after C\n")) << run.Out;
    // The settings beside the program are not the library's.
    EXPECT_TRUE(run.Logged("options font encoding Unicode, image compression 25, compression level default, "
                           "embed all fonts false, retry with embedded fonts true")) << run.Err;
    EXPECT_FALSE(fs::exists(ErrorFile));

    // Converting again replaces the PDF.
    Archive("Bericht Süd 12.raf", reports::ArchiveBytesOf(SampleReport(1)));
    run = Convert(archive);
    EXPECT_TRUE(run.Has("result 0\n")) << run.Out << run.Err;
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
}

TEST_F(Tobrelle, EachFailureGivesTwoAndTheErrorFile)
{
    const QByteArray good = reports::ArchiveBytesOf(SampleReport(2));
    // An archive without pages ends where the first page would start, so its size is the offset of
    // page 1. This holds as long as the sample's header has the same length for 0 and for 2 pages.
    const qsizetype firstPageAt = reports::ArchiveBytesOf(SampleReport(0)).size();
    // Returns a copy of the good archive with one big-endian 32-bit number replaced. The cases use
    // offset 0 for the magic, 4 for the version and firstPageAt + 4 for the size that page 1
    // states.
    auto with = [&](qsizetype at, quint32 value) {
        QByteArray changed = good;
        qToBigEndian(value, changed.data() + at);
        return changed;
    };
    // Overwrites sixteen bytes, from 8 to 23 after the start of page 1. The stated size at offset
    // 4 stays intact, so the failure comes from expanding the data and not from the size check.
    QByteArray garbled = good;
    for (qsizetype at = firstPageAt + 8; at < firstPageAt + 24; ++at)
        garbled[at] = char(0x5a);
    const quint32 stated = qFromBigEndian<quint32>(good.constData() + firstPageAt + 4);
    // Stands where the PDF of Taken.raf would go, so reading that archive succeeds and writing the
    // PDF fails.
    fs::create_directory(Archives / "Taken.PDF");

    struct TCase {
        const char *Name;
        fs::path Archive;
        std::string Error;
    };
    // The ten bytes cut off belong to page 2, the last one, hence that page in the message. The
    // size 0xfffffff0 is 4294967280 unsigned but -16 as a signed number, so the expected text also
    // shows that it is read unsigned.
    const TCase cases[] = {
        {"truncated", Archive("Cut.raf", good.left(good.size() - 10)),
         "EReportArchiveError:The report archive is truncated in its page 2"},
        {"wrong magic", Archive("Magic.raf", with(0, 0x12345678)),
         "EReportArchiveError:The file is not a report archive"},
        {"unknown version", Archive("Version.raf", with(4, 7)),
         "EReportArchiveError:The report archive has the unknown format version 7"},
        {"does not expand", Archive("Garbled.raf", garbled),
         "EReportArchiveError:The report archive's page 1 does not expand to its stated " + std::to_string(stated) +
             " bytes"},
        {"past the cap", Archive("Huge.raf", with(firstPageAt + 4, 0xfffffff0)),
         "EReportArchiveError:The report archive's page 1 states 4294967280 bytes, more than the limit of " +
             std::to_string(reports::TArchiveLimits{}.MaxPageBytes)},
        {"missing", Archives / "Missing.raf",
         "EReportArchiveError:The report archive " + (Archives / "Missing.raf").string() +
             " cannot be opened: No such file or directory"},
        {"PDF name taken by a folder", Archive("Taken.raf", good),
         "EReportPdfError:The PDF file " + (Archives / "Taken.PDF").string() +
             " cannot be created: Filename refers to a directory"},
    };
    for (const TCase &c : cases) {
        const TRun run = Convert(c.Archive);
        ASSERT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
        EXPECT_TRUE(run.Has("result 2\n")) << c.Name << ": " << run.Out << run.Err;
        EXPECT_EQ(ReadWholeFile(ErrorFile), ErrorFileOf(c.Error)) << c.Name;
        // No settings file lies beside the library here, so the defaults apply and each failure is
        // tried a second time.
        EXPECT_TRUE(run.Logged("failed; trying once more")) << c.Name << ": " << run.Err;
        // Each case must write its own error file; one left over from the case before could hide a
        // missing one.
        fs::remove(ErrorFile);
    }
    EXPECT_TRUE(fs::is_directory(Archives / "Taken.PDF"));
    EXPECT_FALSE(fs::exists(Program.parent_path() / "libTobrelle.txt"));
}

TEST_F(Tobrelle, ItsSettingsDecideTheRetryAndAreReadAtEveryCall)
{
    // This archive fails on every attempt, so the log shows whether there was a second one.
    const fs::path broken = Archive("Broken.raf", "not an archive");
    const fs::path ini = Library.parent_path() / "CvTobrelle.ini";
    struct TCase {
        const char *Name;
        const char *Ini; // nullptr: no settings file
        const char *Options;
        bool Retries;
    };
    // A retry needs the retry option on and embedding off. The third case has the retry on but
    // embeds already, so it makes one attempt, just as the last case does with the retry off.
    const TCase cases[] = {
        {"no file", nullptr, "font encoding Unicode, image compression 25, compression level default, "
                             "embed all fonts false, retry with embedded fonts true", true},
        {"an empty file", "", "font encoding ANSI, image compression 25, compression level default, "
                              "embed all fonts false, retry with embedded fonts true", true},
        {"embed all fonts: no", "[pdf]\nEMBED_ALL_FONTS=no\ncompression_level=CLMAX\n",
         "font encoding ANSI, image compression 25, compression level maximum, embed all fonts true, "
         "retry with embedded fonts true", false},
        {"no retry", "[PDF]\nretry_with_embeded=FALSE\nfont_encoding=feUnicode\ncompression_level=fast\n",
         "font encoding Unicode, image compression 25, compression level default, embed all fonts false, "
         "retry with embedded fonts false", false},
    };
    for (const TCase &c : cases) {
        // The cases share one library folder, so the settings of the case before must go first,
        // above all for a case without a file.
        fs::remove(ini);
        if (c.Ini)
            WriteWholeFile(ini, c.Ini);
        const TRun run = Convert(broken);
        EXPECT_TRUE(run.Has("result 2\n")) << c.Name << ": " << run.Out << run.Err;
        EXPECT_TRUE(run.Logged(std::string("options ") + c.Options)) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Logged("trying once more"), c.Retries) << c.Name << ": " << run.Err;
        EXPECT_EQ(ReadWholeFile(ErrorFile), ErrorFileOf("EReportArchiveError:The file is not a report archive"))
            << c.Name;
    }

    fs::remove(ini);
    fs::create_directory(ini);
    // The archive is good, so the failure can come only from the settings. They are read before
    // the archive is touched, which is why no PDF may appear.
    const TRun run = Convert(Archive("Good.raf", reports::ArchiveBytesOf(SampleReport(1))));
    EXPECT_TRUE(run.Has("result 2\n")) << run.Out << run.Err;
    EXPECT_EQ(ReadWholeFile(ErrorFile), ErrorFileOf("EIniFileException:Unable to read " + ini.string() +
                                                    ": Is a directory"));
    EXPECT_FALSE(fs::exists(Archives / "Good.PDF"));
}

// The client loads the library into a program that has its Qt application
// already: the library draws with that one.
TEST_F(Tobrelle, ConvertsInsideAProgramWithItsOwnApplication)
{
    // RTLD_NOW resolves all symbols at once, so an unresolved one fails here and not in the middle
    // of a conversion.
    void *library = dlopen(Library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using TConvert = int32_t (*)(const char *);
    const auto convert = reinterpret_cast<TConvert>(dlsym(library, "ConvertRBArchiveToPDF"));
    ASSERT_NE(convert, nullptr) << dlerror();
    // Kept to compare after the conversion: the same pointer shows that the library did not put an
    // application of its own in its place.
    QCoreApplication *const application = QCoreApplication::instance();

    const fs::path archive = Archive("Report.raf", reports::ArchiveBytesOf(SampleReport(2)));
    EXPECT_EQ(convert(archive.c_str()), 0) << ReadWholeFile(ErrorFile);
    EXPECT_EQ(PdfInfo((Archives / "Report.PDF").string(), "Pages"), "2");
    EXPECT_EQ(QCoreApplication::instance(), application);
    EXPECT_EQ(convert((Archives / "Missing.raf").c_str()), 2);
    // The null name is refused after the library has found its own folder, so this failure still
    // reaches the error file and replaces the error of the missing archive.
    EXPECT_EQ(convert(nullptr), 2);
    EXPECT_EQ(ReadWholeFile(ErrorFile), ErrorFileOf("EConvertError:No archive file name was given"));
    // Callers keep the library loaded; so does this test.
}

// The client converts from any thread: calls from several threads at once
// each give their own PDF, and the error file holds one failure's two lines.
TEST_F(Tobrelle, CallsFromSeveralThreadsEachGiveTheirResult)
{
    void *library = dlopen(Library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using TConvert = int32_t (*)(const char *);
    const auto convert = reinterpret_cast<TConvert>(dlsym(library, "ConvertRBArchiveToPDF"));
    ASSERT_NE(convert, nullptr) << dlerror();

    constexpr int Threads = 8;
    std::vector<fs::path> archives;
    // Even indexes get good archives with 1 + index % 3 pages: 1, 3, 2 and 1 for 0, 2, 4 and 6.
    // Odd ones get one or three bytes, too few for a header, so all bad archives give the same
    // error and it does not matter which thread fails last.
    for (int index = 0; index < Threads; ++index)
        archives.push_back(index % 2 == 0 ? Archive("Good" + std::to_string(index) + ".raf",
                                                    reports::ArchiveBytesOf(SampleReport(1 + index % 3)))
                                          : Archive("Bad" + std::to_string(index) + ".raf",
                                                    QByteArray(index % 4, 'x')));
    // Starts at -1, which the library does not return, so a thread that never stored its result is
    // noticed. Each thread writes its own element, so no lock is needed.
    std::vector<int32_t> results(Threads, -1);
    {
        // The inner block ends the life of the vector, and a jthread joins when destroyed, so all
        // calls are over before the results are read.
        std::vector<std::jthread> threads;
        // The index is captured by value, as the loop changes it while the threads run; what is
        // captured by reference outlives them.
        for (int index = 0; index < Threads; ++index)
            threads.emplace_back([&, index] {
                for (int round = 0; round < 3; ++round)
                    results[index] = convert(archives[index].c_str());
            });
    }
    for (int index = 0; index < Threads; ++index) {
        EXPECT_EQ(results[index], index % 2 == 0 ? 0 : 2) << archives[index];
        if (index % 2 == 0) {
            EXPECT_EQ(PdfInfo((Archives / ("Good" + std::to_string(index) + ".PDF")).string(), "Pages"),
                      std::to_string(1 + index % 3));
        }
    }
    EXPECT_EQ(ReadWholeFile(ErrorFile),
              ErrorFileOf("EReportArchiveError:The report archive is truncated in its header"));
}

// What the loaders may see of the library, and what the library and its C
// caller bring with them.
TEST(TobrelleLibrary, ExportsOnlyTheConversionAndNeedsNoDatabaseClient)
{
    // The whole output is compared, so one more exported symbol fails the test.
    EXPECT_EQ(CommandOutput("nm -D --defined-only '" TOBRELLE_LIBRARY "' | awk '{print $3}'"),
              "ConvertRBArchiveToPDF\n");
    const std::string needed = CommandOutput("readelf -d '" TOBRELLE_LIBRARY "'");
    // This positive check also proves that readelf gave output; without it, the search for an
    // absent name below would pass on an empty text.
    EXPECT_NE(needed.find("libQt6Gui"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("libQt6Widgets"), std::string::npos) << needed;
    // readelf lists only direct dependencies, while ldd follows them all, so a database client
    // pulled in by another library is found too.
    const std::string loaded = CommandOutput("ldd '" TOBRELLE_LIBRARY "'");
    EXPECT_EQ(loaded.find("fbclient"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("not found"), std::string::npos) << loaded;

    // The C caller must bring no Qt with it, or the runs above would not show what the library
    // does in a plain C program.
    const std::string caller = CommandOutput("readelf -d '" TOBRELLE_CONVERT "'");
    EXPECT_EQ(caller.find("Qt6"), std::string::npos) << caller;
    EXPECT_EQ(caller.find("Tobrelle"), std::string::npos) << caller;
}

} // namespace
