/*
 * Writes small INI files into temporary folders, loads them through TErrorCodesList and compares
 * what the catalogue then holds or answers with literal expectations. Section builds the file
 * text, TCatalogueFile stores it, and Entries flattens the loaded records into TEntry values that
 * compare and print as a whole. TProgramFolderAt changes the process-wide VELTO_HOME for the one
 * test about loading on construction, and must be in place before the list is made. The last two
 * tests check the fixed help text and then take it apart again, to compare it with the catalogue
 * shipped in the source tree.
 */
#include "client/foundation/uErrorCodesList.h"

#include "KroShare/uKroStrings.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

namespace fs = std::filesystem;

namespace {

// A plain copy of one TErrorCode. The defaulted comparison covers the key as well as the texts, so
// comparing two vectors of entries checks numbering, contents and order in one step.
struct TEntry {
    int Key;
    // The initialisers in Entries and in the tests fill these by position. The four strings have
    // one type, so a changed order here still compiles and silently mixes up group, code and
    // description.
    std::string Model, Group, Code, Description;
    bool operator==(const TEntry &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TEntry. Without it a failed comparison shows raw bytes instead of the texts.
void PrintTo(const TEntry &e, std::ostream *out)
{
    *out << e.Key << " " << e.Model << " / " << e.Group << " / " << e.Code << " / " << e.Description;
}

// Keeps the order of the list and does not sort, because the order after loading is part of what
// the tests check.
std::vector<TEntry> Entries(const TErrorCodesList &codes)
{
    std::vector<TEntry> entries;
    for (const TErrorCode *code : codes.List().Records())
        entries.push_back({code->GetErrorCodeID(), code->GetMonitorType(), code->GetGroupName(), code->GetErrorCode(),
                           code->GetDescription()});
    return entries;
}

// The name goes in without brackets, and the result ends in a line break, so sections can be
// joined with a plus sign. Their order in the file is then the order of the calls.
std::string Section(const std::string &name, const std::string &model, const std::string &group,
                    const std::string &code, const std::string &description)
{
    return "[" + name + "]\r\nmodel=" + model + "\r\ngroup=" + group + "\r\ncode=" + code +
           "\r\ndescription=" + description + "\r\n";
}

// ErrorCodes.ini in a folder of the test's own, loaded into a new catalogue.
class TCatalogueFile {
public:
    // The folder is a member and therefore exists before this body runs, which lets Path() be used
    // here already.
    explicit TCatalogueFile(const std::string &content) { WriteWholeFile(Path(), content); }
    std::string Path() const { return FFolder.File(ErrorCodesFileName); }
    const fs::path &Folder() const { return FFolder.Path(); }

private:
    TTempFolder FFolder;
};

// Points the program folder (VELTO_HOME) at a folder for the life of the object.
class TProgramFolderAt {
public:
    // The variable belongs to the whole process, so an object of this class affects every
    // catalogue constructed while it lives, not just one in its own scope.
    explicit TProgramFolderAt(const fs::path &folder)
    {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer be valid once the environment changes.
        if (const char *old = std::getenv("VELTO_HOME"))
            FOld = old;
        ::setenv("VELTO_HOME", folder.c_str(), 1);
    }
    // A variable that was not set before is removed again instead of being set to an empty string,
    // since a reader of the environment can tell these two apart.
    ~TProgramFolderAt()
    {
        if (FOld)
            ::setenv("VELTO_HOME", FOld->c_str(), 1);
        else
            ::unsetenv("VELTO_HOME");
    }
    // A copy would restore the old folder when it is destroyed, while the other object still
    // counts on the new one.
    TProgramFolderAt(const TProgramFolderAt &) = delete;
    TProgramFolderAt &operator=(const TProgramFolderAt &) = delete;

private:
    // Empty means that the variable was not set when the object was made.
    std::optional<std::string> FOld;
};

} // namespace

// The entries follow the section numbers, not the file's order, and only
// "Error0" to "Error4096" are entries.
TEST(ErrorCodesList, SectionsLoadInNumberOrderUpTo4096)
{
    // Written from the highest number to the lowest, so that loading in file order would fail. The
    // keys count the loaded entries and are not the section numbers: Error0, Error7 and Error4096
    // get 0, 1 and 2. Error4096 and Error4097 stand on either side of the upper limit.
    const TCatalogueFile file(Section("Error4097", "R3300", "Beyond", "999", "never read") +
                              Section("Error4096", "R3302", "Last", "608", "Temperature not supported") +
                              Section("Error7", "R3300", "Middle", "403", "No response from sensor") +
                              Section("Error0", "R3300", "First", "U/R", "under range"));
    TErrorCodesList codes;
    codes.LoadFromFile(file.Path());
    EXPECT_EQ(Entries(codes), (std::vector<TEntry>{{0, "R3300", "First", "U/R", "under range"},
                                                   {1, "R3300", "Middle", "403", "No response from sensor"},
                                                   {2, "R3302", "Last", "608", "Temperature not supported"}}));
}

// Section and key names match as INI names do: without regard to case or
// surrounding blanks. A section is an entry by its number's own spelling
// only, and one without keys is none; a missing key reads as empty and
// texts are cut to the field widths.
TEST(ErrorCodesList, SectionAndKeyNamesMatchAsIniNamesDo)
{
    // Longer than the description field: of the 300 letters 256 are expected back. In the same way
    // the ten letters ABCDEFGHIJ are cut to eight.
    const std::string longText(300, 'd');
    // Two sections survive. Error2 comes after Error3 in the file but gets key 0. Error5 holds a
    // comment and no key, so it is no entry; 08, -1 and +9 are not how their numbers are spelled.
    // Of the two sections named Error3 the first one counts, which is why code 405 is expected and
    // not the text of the last line.
    const TCatalogueFile file("[Error3]\r\n MODEL = R3300 \r\nGroup=Voltage\r\nCODE=  405\r\n"
                              "[ error2 ]\r\nmodel=R3302\r\ncode=ABCDEFGHIJ\r\ndescription=" + longText + "\r\n"
                              "[Error5]\r\n; nothing but a comment\r\n"
                              "[Error08]\r\ncode=8\r\n[Error-1]\r\ncode=-1\r\n[Error+9]\r\ncode=9\r\n"
                              "[ErrorX]\r\ncode=X\r\n[Error]\r\ncode=none\r\n[Codes]\r\ncode=C\r\n"
                              "[Error3]\r\ncode=second section of the same name\r\n");
    TErrorCodesList codes;
    codes.LoadFromFile(file.Path());
    EXPECT_EQ(Entries(codes), (std::vector<TEntry>{{0, "R3302", "", "ABCDEFGH", std::string(256, 'd')},
                                                   {1, "R3300", "Voltage", "405", ""}}));
}

// The lookup ignores the case of the code, and among codes that match this way the later section
// wins.
TEST(ErrorCodesList, CodesDifferingInCaseGiveTheLaterSectionsDescription)
{
    const TCatalogueFile file(Section("Error1", "R3300", "General", "u/r", "under range (R3300)") +
                              Section("Error2", "R3302", "General", "U/R", "under range (R3302)") +
                              Section("Error3", "R3302", "General", "O/R", "over range"));
    TErrorCodesList codes;
    codes.LoadFromFile(file.Path());
    struct TCase {
        const char *Model, *Code, *Description;
    };
    // The model does not narrow the search: R3300 with "u/r" gets the text of the R3302 section,
    // and "o/r" is found for R3300 although just an R3302 section has it. An unknown code and an
    // empty one both give an empty description.
    const TCase cases[] = {
        {"R3300", "u/r", "under range (R3302)"}, {"R3300", "U/R", "under range (R3302)"},
        {"R3302", "U/r", "under range (R3302)"}, {"R3300", "o/r", "over range"},
        {"R3302", "999", ""},                    {"R3302", "", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Model) + " " + c.Code);
        EXPECT_EQ(codes.GetErrorDescription(c.Model, c.Code), c.Description);
        // For a code that is not found the record is null while the description is empty, so null
        // is mapped to an empty text before the two answers are compared.
        const TErrorCode *found = codes.FindErrorCode(c.Model, c.Code);
        EXPECT_EQ(found ? found->GetDescription() : "", c.Description);
    }
    // Compares addresses: the result is the list's own record and not a copy. Item 1 is the entry
    // of Error2, the later of the two spellings.
    EXPECT_EQ(codes.FindErrorCode("R3300", "U/R"), codes.List().GetItem(1));
}

// Keys are not used again within one catalogue object. The first load hands out 0 to 2 and the
// second 3 to 5, so a key kept from before a reload cannot point to a different entry afterwards.
TEST(ErrorCodesList, SecondLoadReplacesTheEntriesAndContinuesTheKeys)
{
    const TCatalogueFile file(Section("Error0", "R3300", "General", "-", "No reading") +
                              Section("Error1", "R3300", "General", "U/R", "under range") +
                              Section("Error2", "R3300", "General", "O/R", "over range"));
    TErrorCodesList codes;
    codes.LoadFromFile(file.Path());
    codes.LoadFromFile(file.Path());
    EXPECT_EQ(Entries(codes), (std::vector<TEntry>{{3, "R3300", "General", "-", "No reading"},
                                                   {4, "R3300", "General", "U/R", "under range"},
                                                   {5, "R3300", "General", "O/R", "over range"}}));

    // A file that is gone leaves the catalogue empty; the keys still go on.
    codes.LoadFromFile(file.Folder() / "missing.ini");
    EXPECT_EQ(codes.List().Count(), 0);
    // The load of the missing file used up no key, so the numbering goes on at 6, right after the
    // 5 of the second load.
    codes.LoadFromFile(file.Path());
    EXPECT_EQ(codes.List().GetItem(0)->GetErrorCodeID(), 6);
}

// Groups are the model's, each once (compared without regard to case, also
// against what the list held before); codes are the group's, of every model.
TEST(ErrorCodesList, GroupsPerModelAndCodesPerGroup)
{
    // Error1 and Error3 differ just in the case of the group, and Error6 has a lower-case model.
    // General occurs under both models, which shows whether a query filters by model.
    const TCatalogueFile file(Section("Error0", "R3300", "General", "-", "No reading") +
                              Section("Error1", "R3300", "Monoblock Voltage", "403", "No response") +
                              Section("Error2", "R3302", "Monoblock Ohmic", "503", "Math overflow") +
                              Section("Error3", "R3300", "monoblock voltage", "404", "Math overflow") +
                              Section("Error4", "R3300", "Monoblock Voltage", "405", "Sensor supply issue") +
                              Section("Error5", "R3302", "General", "U/R", "under range") +
                              Section("Error6", "r3300", "Lower-case model", "1", "other model") +
                              Section("Error7", "R3300", "Monoblock temperature", "603", "calculation error"));
    TErrorCodesList codes;
    codes.LoadFromFile(file.Path());

    // The entry already in the list suppresses General of Error0 although the case differs. Of the
    // two spellings of the voltage group the first one met is kept. The group of Error6 is absent
    // because the model, unlike the group, is compared exactly.
    std::vector<std::string> groups{"GENERAL"};
    codes.ListGroups("R3300", groups);
    EXPECT_EQ(groups, (std::vector<std::string>{"GENERAL", "Monoblock Voltage", "Monoblock temperature"}));
    groups.clear();
    // Groups come in the order in which the model first uses them: Monoblock Ohmic from Error2,
    // then General from Error5.
    codes.ListGroups("R3302", groups);
    EXPECT_EQ(groups, (std::vector<std::string>{"Monoblock Ohmic", "General"}));
    groups.clear();
    // The beginning of a model name does not match.
    codes.ListGroups("R33", groups);
    EXPECT_EQ(groups, std::vector<std::string>());

    struct TCase {
        const char *Group;
        std::vector<std::string> Codes;
    };
    // Here the group is compared exactly, so the two spellings of the voltage group give separate
    // lists: 403 and 405 for one, 404 for the other. General joins the code of an R3300 section
    // with that of an R3302 one.
    const TCase cases[] = {
        {"General", {"-", "U/R"}},
        {"Monoblock Voltage", {"403", "405"}},
        {"monoblock voltage", {"404"}},
        {"Monoblock Ohmic", {"503"}},
        {"None", {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Group);
        // An entry put in beforehand shows that codes are appended and the list is not cleared.
        std::vector<std::string> list{"kept"};
        codes.ListErrorCodes(c.Group, list);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.Codes.begin(), c.Codes.end());
        EXPECT_EQ(list, expected);
    }
}

// The catalogue beside the program is loaded when the list is made; without
// one the catalogue is empty and explains nothing.
TEST(ErrorCodesList, CreationLoadsTheFileInTheProgramFolder)
{
    const TCatalogueFile file(Section("Error0", "R3300", "General", "-", "No reading"));
    {
        // Has to be constructed before the catalogue, which looks for its file while it is being
        // made. The inner block puts the variable back before the second half points it at an
        // empty folder.
        const TProgramFolderAt home(file.Folder());
        const TErrorCodesList codes;
        EXPECT_EQ(Entries(codes), (std::vector<TEntry>{{0, "R3300", "General", "-", "No reading"}}));
    }
    const TTempFolder empty;
    const TProgramFolderAt home(empty.Path());
    const TErrorCodesList codes;
    EXPECT_EQ(codes.List().Count(), 0);
    std::vector<std::string> list;
    // Both calls share one list, so a single comparison shows that neither added anything.
    codes.ListGroups("R3300", list);
    codes.ListErrorCodes("General", list);
    EXPECT_EQ(list, std::vector<std::string>());
    EXPECT_EQ(codes.GetErrorDescription("R3300", "-"), "");
    EXPECT_EQ(codes.FindErrorCode("R3300", "-"), nullptr);
}

TEST(ErrorCodesList, FixedTextIsTheCommonMonitorCodesLineByLine)
{
    // The dash has a blank on either side to fill the width of a three-character code. A comma and
    // two blanks follow each code, one empty line separates the groups, and the last line ends in
    // a line break too. The next test takes the text apart by these rules.
    const std::string expected =
        "General\r\n"
        " - ,  No reading\r\n"
        "U/R,  under range - reading is below the minimum measurement range\r\n"
        "O/R,  over range - reading is above the maximum measurement range\r\n"
        "\r\n"
        "Monoblock Voltage\r\n"
        "403,  No response from sensor\r\n"
        "404,  Math overflow\r\n"
        "405,  Sensor supply issue\r\n"
        "406,  Invalid voltage or channel\r\n"
        "407,  Sensor identity error\r\n"
        "\r\n"
        "Monoblock Ohmic\r\n"
        "503,  Math overflow\r\n"
        "504,  Not supported\r\n"
        "505,  Self calibration factor out of range\r\n"
        "506,  Too much voltage ripple\r\n"
        "507,  Measurement in progress\r\n"
        "508,  Not read\r\n"
        "509,  Sensor supply issue\r\n"
        "510,  Self calibration failed\r\n"
        "511,  Sensor ambient temperature above 50 DegC\r\n"
        "512,  Sensor ambient temperature below 0 DegC\r\n"
        "513,  Reference voltage in error\r\n"
        "514,  Sensor ohmic test circuit fault\r\n"
        "\r\n"
        "Monoblock temperature\r\n"
        "603,  Sensor temperature calculation error\r\n"
        "604,  Measurement in progress\r\n"
        "605,  Value not yet read by monitor, or faulty sensor\r\n"
        "606,  Temperature sensor/harness faulty or above 82 DegC\r\n"
        "607,  Temperature sensor/harness faulty or below -12 DegC\r\n"
        "608,  Temperature not supported\r\n";
    const std::string text = GetErrorCodeList();
    EXPECT_EQ(text, expected);
    // 26 codes, 4 headings and 3 empty lines make 33. The same count for the bare line feed proves
    // that no line ends without a carriage return.
    EXPECT_EQ(SubstringCount(text, "\r\n"), 33u);
    EXPECT_EQ(SubstringCount(text, "\n"), 33u);
}

// The catalogue shipped beside the client explains every code of the fixed
// text, for both controller models, in the fixed text's groups and order;
// its 56 entries are read from one reading of the file.
TEST(ErrorCodesList, ShippedCatalogueHoldsTheFixedTextsCodesForBothModels)
{
    struct TGroup {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Codes;
    };
    std::vector<TGroup> fixed;
    const std::string text = GetErrorCodeList();
    // True at the start because the first heading has no empty line before it.
    bool startsGroup = true;
    // The condition stores the position of the next line break in end and stops when there is
    // none; the step of 2 skips both of its characters. Text after the last line break would not
    // be looked at.
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = text.substr(at, end - at);
        if (line.empty())
            startsGroup = true;
        else if (startsGroup) {
            fixed.push_back({line, {}});
            startsGroup = false;
        } else {
            // The first match is the separator. In the line of code 605 the description holds
            // another comma, but the search has stopped by then. The cut at comma + 3 skips the
            // comma and the two blanks, and Trim turns the padded dash into the plain one of the
            // catalogue.
            const auto comma = line.find(",  ");
            ASSERT_NE(comma, std::string::npos) << line;
            fixed.back().Codes.emplace_back(Trim(line.substr(0, comma)), line.substr(comma + 3));
        }
    }
    ASSERT_EQ(fixed.size(), 4u);

    const fs::path shipped = fs::path(std::getenv("VELTO_SOURCE_DIR")) / "deploy" / ErrorCodesFileName;
    // Made before the counter starts, so whatever the constructor itself loads is not counted as
    // an opening of the shipped file.
    TErrorCodesList codes;
    {
        // One read of the file, not one per entry or key.
        TFileOpenCounter opens(shipped);
        codes.LoadFromFile(shipped.string());
        EXPECT_EQ(opens.Count(), 1);
    }
    // The key is the size before the entry is added: the 26 codes of R3300 get 0 to 25, and the
    // dash of R3302 gets 26.
    std::vector<TEntry> expected;
    for (const char *model : {"R3300", "R3302"})
        for (const TGroup &group : fixed)
            for (const auto &[code, description] : group.Codes)
                expected.push_back(
                    {static_cast<int>(expected.size()), model, group.Name, code, description});
    EXPECT_EQ(Entries(codes), expected);

    for (const char *model : {"R3300", "R3302"}) {
        std::vector<std::string> groups;
        codes.ListGroups(model, groups);
        EXPECT_EQ(groups, (std::vector<std::string>{"General", "Monoblock Voltage", "Monoblock Ohmic",
                                                    "Monoblock temperature"}));
        // Asked in lower case for both models. Their descriptions are the same, so the answer does
        // not depend on which of the two records is found.
        EXPECT_EQ(codes.GetErrorDescription(model, "o/r"),
                  "over range - reading is above the maximum measurement range");
    }
}
