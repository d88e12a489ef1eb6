/*
 * Tests reading and writing of INI files through two classes: TIniFile, whose reads follow the
 * file as it is now, and TMemIniFile, which answers from its first reading until it writes. Most
 * tests set the raw text of a temporary file, call one object and compare either the values
 * returned or the exact bytes left. Together they fix the matching rules, the layout a write must
 * preserve, the counts that reveal damaged lines, and the failures that must leave the file as it
 * was.
 */
#include "KroShare/uIniFile.h"

#include <filesystem>
#include <fstream>
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

using namespace kroshare;

namespace {

namespace fs = std::filesystem;

class IniFile : public ::testing::Test {
protected:
    std::string Content() const { return ReadWholeFile(FFile); }
    void SetContent(const std::string &text) const { WriteWholeFile(FFile, text); }

    // The order of these three matters: the path needs the folder, and the object needs the path.
    // FIni is made before any file exists, so constructing it must not require one.
    TTempFolder FFolder;
    std::string FFile = FFolder.File("Settings.ini");
    TIniFile FIni{FFile};
};

TEST_F(IniFile, SectionsAndKeysMatchWithoutRegardToCase)
{
    // Mixes both kinds of line end with blanks around keys, equals signs and values; none of them
    // may reach the results.
    SetContent("[Server]\nPort = 14000 \n Name=  Main site  \n[Log]\r\nLevel=3\r\n");
    EXPECT_EQ(FIni.ReadString("SERVER", "port", ""), "14000");
    EXPECT_EQ(FIni.ReadString("server", "NAME", ""), "Main site");
    EXPECT_EQ(FIni.ReadInteger("log", "level", 0), 3);
    EXPECT_EQ(FIni.ReadString("Log", "Port", "none"), "none");
    EXPECT_EQ(FIni.ReadString("Other", "Port", "none"), "none");
    EXPECT_TRUE(FIni.ValueExists("SeRvEr", "pOrT"));
    EXPECT_FALSE(FIni.ValueExists("Server", "Level"));
}

TEST_F(IniFile, MissingFileReadsAsEmpty)
{
    EXPECT_EQ(FIni.ReadString("Server", "Port", "dflt"), "dflt");
    EXPECT_EQ(FIni.ReadInteger("Server", "Port", 7), 7);
    EXPECT_FALSE(FIni.SectionExists("Server"));
    EXPECT_TRUE(FIni.ReadSections().empty());
    // Removing something from a missing file must not create an empty one.
    FIni.DeleteKey("Server", "Port");
    FIni.EraseSection("Server");
    EXPECT_FALSE(fs::exists(FFile));
}

TEST_F(IniFile, IntegersAreSignAndDigitsOnly)
{
    // The default of -1 marks a refused text. The blanks around -3 are dropped, while 99999999999
    // is refused because it does not fit an int. The lowest int is accepted; it is written as a
    // subtraction because 2147483648 itself is no int literal.
    struct {
        const char *value;
        int expected;
    } const cases[] = {
        {"42", 42},  {" -3 ", -3}, {"+7", 7},    {"12a", -1}, {"0x10", -1},        {"1.5", -1},
        {"", -1},    {"TRUE", -1}, {"+-1", -1},  {"1 2", -1}, {"99999999999", -1}, {"-2147483648", -2147483647 - 1},
    };
    for (const auto &c : cases) {
        SetContent(std::string("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(FIni.ReadInteger("S", "K", -1), c.expected) << c.value;
    }
}

TEST_F(IniFile, BooleansAreIntegers)
{
    SetContent("[S]\nOne=1\nZero=0\nFive=5\nWord=TRUE\n");
    EXPECT_TRUE(FIni.ReadBool("S", "One", false));
    EXPECT_FALSE(FIni.ReadBool("S", "Zero", true));
    EXPECT_TRUE(FIni.ReadBool("S", "Five", false));
    // Read with both defaults, since a single reading could not tell "gives the default" from
    // "gives false".
    EXPECT_FALSE(FIni.ReadBool("S", "Word", false));
    EXPECT_TRUE(FIni.ReadBool("S", "Word", true));
    FIni.WriteBool("S", "Word", false);
    EXPECT_EQ(FIni.ReadString("S", "Word", ""), "0");
}

TEST_F(IniFile, WritingKeepsEveryOtherLineAndWritesCrLf)
{
    SetContent("; settings\n"
               "[Server]\n"
               "Port=14000\n"
               "Name=Main\n"
               "\n"
               "; the log\n"
               "[Log]\n"
               "Level=3\n");
    // The key is matched without regard to case, and the file's own spelling "Port" stays.
    FIni.WriteInteger("server", "PORT", 15000);
    // A new key goes after the section's last entry and before the blank line, so the comment
    // above [Log] stays with its section. A new section goes to the end after a blank line.
    FIni.WriteString("Server", "Mode", "laptop");
    FIni.WriteString("Mail", "Host", "smtp.example.com");
    EXPECT_EQ(Content(), "; settings\r\n"
                         "[Server]\r\n"
                         "Port=15000\r\n"
                         "Name=Main\r\n"
                         "Mode=laptop\r\n"
                         "\r\n"
                         "; the log\r\n"
                         "[Log]\r\n"
                         "Level=3\r\n"
                         "\r\n"
                         "[Mail]\r\n"
                         "Host=smtp.example.com\r\n");
    EXPECT_EQ(FIni.ReadInteger("Server", "Port", 0), 15000);
}

TEST_F(IniFile, WritingCreatesTheFile)
{
    FIni.WriteString("Server", "Port", "14000");
    EXPECT_EQ(Content(), "[Server]\r\nPort=14000\r\n");
    // Counts the entries of the folder: the settings file must be the only one.
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder.Path()), fs::directory_iterator()), 1)
        << "no temporary file left behind";
}

TEST_F(IniFile, SectionsKeysAndRemoval)
{
    SetContent("[A]\nx=1\n;c=3\ny=2\n[Empty]\n[B]\nz=3\n");
    EXPECT_EQ(FIni.ReadSections(), (std::vector<std::string>{"A", "Empty", "B"}));
    EXPECT_EQ(FIni.ReadSection("a"), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(FIni.SectionExists("b"));
    // A section without keys is listed by ReadSections but does not count as existing.
    EXPECT_FALSE(FIni.SectionExists("Empty"));

    FIni.DeleteKey("A", "X");
    FIni.EraseSection("empty");
    // The commented line ;c=3 is no key, so it is missing from ReadSection yet survives the
    // removal of its neighbour.
    EXPECT_EQ(Content(), "[A]\r\n;c=3\r\ny=2\r\n[B]\r\nz=3\r\n");
    FIni.EraseSection("A");
    EXPECT_EQ(Content(), "[B]\r\nz=3\r\n");
}

TEST_F(IniFile, ReadsSeeTheFileAsItIsNow)
{
    SetContent("[S]\nK=old\n");
    EXPECT_EQ(FIni.ReadString("S", "K", ""), "old");
    SetContent("[S]\nK=new\n");
    EXPECT_EQ(FIni.ReadString("S", "K", ""), "new");
}

TEST_F(IniFile, InMemoryReadsAnswerFromTheFileAsFirstReadUntilAWrite)
{
    // Made before the file is written: the content is fetched by the first read and not by the
    // constructor.
    TMemIniFile ini(FFile);
    SetContent("[S]\nK=old\nL=1\n");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "old");
    SetContent("[S]\nK=new\nL=2\n");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "old");
    EXPECT_EQ(TMemIniFile(FFile).ReadString("S", "K", ""), "new") << "another object reads the file as it is";

    // A write reads the file afresh: reads then see the other change too.
    ini.WriteString("S", "M", "3");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "new");
    EXPECT_EQ(ini.ReadInteger("S", "L", 0), 2);
    EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"K", "L", "M"}));
}

TEST_F(IniFile, InMemoryReadingEveryKeyOpensTheFileOnce)
{
    TMemIniFile ini(FFile);
    std::string text = "; many keys\n";
    for (int section = 0; section < 20; ++section) {
        text += "[Section" + std::to_string(section) + "]\n";
        for (int key = 0; key < 10; ++key)
            text += "Key" + std::to_string(key) + "=" + std::to_string(section * 10 + key) + "\n";
    }
    SetContent(text);
    // Counting starts after the file is written, so only the reader's opens are seen. The loop
    // makes 600 key lookups, and they share one open with all the section queries.
    TFileOpenCounter opens(FFile);

    for (int section = 0; section < 20; ++section) {
        // Written in another case than in the file, so the remembered content must follow the same
        // matching rule as a direct read.
        const std::string name = "SECTION" + std::to_string(section);
        for (int key = 0; key < 10; ++key) {
            const std::string keyName = "key" + std::to_string(key);
            EXPECT_EQ(ini.ReadInteger(name, keyName, -1), section * 10 + key);
            EXPECT_TRUE(ini.ValueExists(name, keyName));
            EXPECT_EQ(ini.ReadString(name, keyName, ""), std::to_string(section * 10 + key));
        }
        EXPECT_EQ(ini.ReadSection(name).size(), 10u);
        EXPECT_TRUE(ini.SectionExists(name));
    }
    EXPECT_EQ(ini.ReadSections().size(), 20u);
    EXPECT_EQ(ini.IgnoredLines().Count, 0u);
    EXPECT_EQ(opens.Count(), 1);
}

TEST_F(IniFile, LinesNoReadUsesAreCounted)
{
    using namespace std::string_literals;
    struct {
        std::string text;
        std::size_t count, first;
    } const cases[] = {
        {"", 0, 0},
        {"; comment\n\n  \t\n[S]\nK=1\n ; indented comment\nL = \n", 0, 0},
        {"K=before any section\n[S]\nK=1\n", 1, 1},
        {"[S]\nK=1\nno equals sign\n[unclosed\n=no key\n", 3, 3},
        // Keys of a repeated section are well formed, only never read.
        {"[S]\nK=1\n[s]\nK=2\n", 0, 0},
        {"\x7F" "ELF\x02\x01\x01\n\x00\xC3\x28\x00\n\xFF\xFE[\x01\n[S]\nK=1\n"s, 3, 1},
    };
    for (const auto &c : cases) {
        SetContent(c.text);
        const TIniFile::TIgnoredLines ignored = TIniFile(FFile).IgnoredLines();
        EXPECT_EQ(ignored.Count, c.count) << c.text;
        EXPECT_EQ(ignored.First, c.first) << c.text;
    }
}

// What a reader that must have the file whole checks: control characters
// (a blank line of NULs among them) and a last line without its line end.
TEST_F(IniFile, ControlCharactersAndACutLastLineAreFound)
{
    using namespace std::string_literals;
    struct {
        std::string text;
        std::size_t count, first;
        bool cut;
    } const cases[] = {
        {"", 0, 0, false},
        {"[S]\r\nK=a\tb\r\n", 0, 0, false},
        {"[S]\nK=1", 0, 0, true},
        {"[S]\nK=1\n\0\0\0\0"s, 1, 3, true},
        {"[S]\nK=1\r\rL=2\n\x7F\n"s, 2, 2, false},
    };
    for (const auto &c : cases) {
        SetContent(c.text);
        const TIniFile ini(FFile);
        EXPECT_EQ(ini.ControlCharacterLines().Count, c.count) << c.text;
        EXPECT_EQ(ini.ControlCharacterLines().First, c.first) << c.text;
        EXPECT_EQ(ini.LastLineCut(), c.cut) << c.text;
    }
    // A write ends every line, and a kept object knows it.
    SetContent("[S]\nK=1");
    TMemIniFile kept(FFile);
    EXPECT_TRUE(kept.LastLineCut());
    kept.WriteString("S", "L", "2");
    // The kept object must drop its earlier finding after its own write, not only report what a
    // fresh object sees.
    EXPECT_FALSE(kept.LastLineCut());
    EXPECT_FALSE(TIniFile(FFile).LastLineCut());
}

TEST_F(IniFile, BadNamesAndValuesChangeNothing)
{
    SetContent("[S]\nK=1\n");
    const std::string before = Content();
    // Each of these would read back as something else: the line break would start a new line,
    // "a=b" would become key a, and "[T]" would look like a header. A name of blanks is as good as
    // empty.
    EXPECT_THROW(FIni.WriteString("S", "K", "two\nlines"), EIniFileException);
    EXPECT_THROW(FIni.WriteString("S", "a=b", "1"), EIniFileException);
    EXPECT_THROW(FIni.WriteString("S", " ", "1"), EIniFileException);
    EXPECT_THROW(FIni.WriteString("S", "[T]", "1"), EIniFileException);
    EXPECT_THROW(FIni.WriteString("S]", "K", "1"), EIniFileException);
    EXPECT_THROW(FIni.WriteString("", "K", "1"), EIniFileException);
    EXPECT_EQ(Content(), before);
}

TEST_F(IniFile, RewriteReplacesTheWholeFileInOrder)
{
    SetContent("[Old]\nK=1\n");
    // A value may be empty or contain an equals sign, because only the first one in a line
    // separates the key: "Three=x=y" has the value "x=y".
    FIni.Rewrite({{"A", {{"One", "1"}, {"Two", ""}}}, {"B", {{"Three", "x=y"}}}});
    EXPECT_EQ(Content(), "[A]\r\nOne=1\r\nTwo=\r\n\r\n[B]\r\nThree=x=y\r\n");
    EXPECT_FALSE(FIni.SectionExists("Old"));

    const std::string before = Content();
    // The names and values are checked before the file is replaced, so a refused call leaves the
    // earlier content whole.
    EXPECT_THROW(FIni.Rewrite({{"A", {{"K", "two\nlines"}}}}), EIniFileException);
    EXPECT_THROW(FIni.Rewrite({{"A", {{"a=b", "1"}}}}), EIniFileException);
    EXPECT_THROW(FIni.Rewrite({{"A]", {}}}), EIniFileException);
    EXPECT_EQ(Content(), before);
}

TEST_F(IniFile, ModeLinkAndByteOrderMarkAreKept)
{
    // The three leading bytes are the UTF-8 byte order mark. They must be skipped when reading, or
    // the first header would not be recognised, and put back when writing.
    SetContent("\xEF\xBB\xBF[S]\nK=1\n");
    chmod(FFile.c_str(), 0640);
    const std::string link = FFolder.File("Link.ini");
    fs::create_symlink(FFile, link);

    TIniFile viaLink(link);
    EXPECT_EQ(viaLink.ReadInteger("S", "K", 0), 1);
    // Writing through the link must change the file it points to. Replacing the path itself would
    // turn the link into a plain file and leave the target at K=1.
    viaLink.WriteInteger("S", "K", 2);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Content(), "\xEF\xBB\xBF[S]\r\nK=2\r\n");
    EXPECT_EQ(fs::status(FFile).permissions(), fs::perms(0640));
}

TEST_F(IniFile, WriteFailureIsReported)
{
    // A write creates a missing file but not a missing folder.
    TIniFile nowhere(FFolder.File("missing/Settings.ini"));
    EXPECT_THROW(nowhere.WriteString("S", "K", "1"), EIniFileException);
}

TEST_F(IniFile, OversizedFileIsRefused)
{
    SetContent("[S]\nK=1\n");
    // Extends the file with zero bytes to 17 MiB, beyond the accepted size. The write must refuse
    // it as well, for saving after a partial read would lose the rest; the unchanged size shows
    // nothing was cut.
    fs::resize_file(FFile, 17 * 1024 * 1024);
    EXPECT_THROW(FIni.ReadString("S", "K", ""), EIniFileException);
    EXPECT_THROW(FIni.WriteString("S", "K", "2"), EIniFileException);
    EXPECT_EQ(fs::file_size(FFile), 17u * 1024 * 1024);
}

} // namespace
