/*
 * Runs the set-up program as a child process and checks its exit code, its two output streams and
 * the files it leaves behind. The fixture gives each test a program folder and machine key file of
 * its own and passes them on through environment variables. Run feeds the program its standard
 * input from a file, and the tests then open the credentials store in their own process to see
 * what was written. Commands that store a single secret are described in one table, which drives
 * the parameterised tests and is also checked against the list of published secrets. A helper
 * loads the server's settings from the same folder, so that the tests see both what the server
 * would use and whether a secret leaked into a file or log.
 */
#include "KroShare/uPublishedSecrets.h"
#include "KroShare/uVeltoSecurity.h"
#include "server/settings/uServerParameters.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace kroshare;
using namespace server;

namespace fs = std::filesystem;

namespace {

// The set-up program in a program folder of the test's own, under a
// machine key of its own.
class VeltoSetup : public testing::Test {
protected:
    // The variables are set in the test process itself: the shell started by Run inherits them,
    // and code called directly from the tests sees the same values. This has to happen before the
    // first Run or the first opening of the store.
    void SetUp() override
    {
        // The programs get a subfolder, while the machine key and Run's stdin, stdout and stderr
        // files lie beside it in the temporary folder. Tests that count the program folder's
        // entries or search its files for a secret therefore do not meet the harness's own files,
        // one of which holds the secret just typed.
        fs::create_directories(FHome);
        ::setenv("VELTO_HOME", FHome.c_str(), 1);
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
    }
    // Environment variables belong to the whole process, so without this step a later test in the
    // same binary would still see this test's folder.
    void TearDown() override
    {
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    struct TResult {
        // The program's own exit code, or -1 when the command did not end by exiting. The tests
        // expect 0 for success, 1 for a damaged store or a negative answer, and 2 for refused
        // input.
        int ExitCode;
        std::string Output;
        std::string Errors;
    };

    // The arguments go into the command line unquoted, so the shell splits them: "create-database
    // /nowhere/velto.fdb" arrives as two words. An argument with a blank or a shell character in
    // it would be split or interpreted. The paths stand in single quotes and so must not contain
    // one.
    TResult Run(const std::string &arguments, const std::string &input = "") const
    {
        // The file is rewritten on each call, also for empty input. The program then meets the end
        // of its input at once instead of waiting on the terminal or reading the previous call's
        // lines.
        WriteWholeFile(FTemp / "stdin", input);
        const std::string command = std::string("'") + VELTO_SETUP_PROGRAM + "' " + arguments + " <'" +
                                    FTemp.File("stdin") + "' >'" + FTemp.File("stdout") + "' 2>'" +
                                    FTemp.File("stderr") + "'";
        // system() returns a wait status, not an exit code: on Linux an exit code of 2 arrives as
        // 512, and WEXITSTATUS turns it back into 2. A shell that cannot find the program exits
        // with 127, which matches none of the codes expected here.
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(FTemp / "stdout"),
                ReadWholeFile(FTemp / "stderr")};
    }

    // These three members are initialised in the order of their declaration, and each of the later
    // two is built from the one before it, so the order must stay.
    TTempFolder FTemp;
    fs::path FHome = FTemp / "programs";
    // SettingsTheServerReads leaves this file out of its search by its bare name, so the two names
    // have to change together.
    std::string FStore = (FHome / "security.dat").string();
};

TEST_F(VeltoSetup, DamagedStoreIsKeptAndTheMessageSaysWhatToDo)
{
    // A valid store has to exist before it can be damaged, hence an assertion that ends the test
    // if this step fails.
    ASSERT_EQ(Run("store-database-credentials", "SYSDBA\nfirst-secret\n").ExitCode, 0);
    std::string bytes = ReadWholeFile(FStore);
    // Cuts the end off the store to damage it. The subtraction is unsigned, so it relies on the
    // store being longer than 100 bytes.
    bytes.resize(bytes.size() - 100);
    WriteWholeFile(FStore, bytes);

    // Both commands must stop at the damaged store with the same message. For the second one this
    // means that the report is about the store and not about the database path it was given.
    for (const char *arguments : {"store-database-credentials", "create-database /nowhere/velto.fdb"}) {
        SCOPED_TRACE(arguments);
        const TResult result = Run(arguments, "SYSDBA\nsecond-secret\n");
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_NE(result.Errors.find("The credentials store " + FStore + " is damaged"), std::string::npos)
            << result.Errors;
        EXPECT_NE(result.Errors.find("move it aside (for example to " + FStore + ".damaged)"), std::string::npos)
            << result.Errors;
        EXPECT_NE(result.Errors.find("\"VeltoSetup store-database-credentials\""), std::string::npos)
            << result.Errors;
        // The password already stored and the one typed now both contain "secret", so a single
        // search shows that neither is quoted in the message.
        EXPECT_EQ(result.Errors.find("secret"), std::string::npos) << result.Errors;
        EXPECT_EQ(ReadWholeFile(FStore), bytes) << "the damaged store must be left as it is";
        // The one entry is the store itself: a failed run may leave no temporary file, backup or
        // new store next to it.
        EXPECT_EQ(std::distance(fs::directory_iterator(FHome), fs::directory_iterator()), 1);
    }

    // The way out the message gives.
    fs::rename(FStore, FStore + ".damaged");
    // With the damaged file renamed there is no store in place, so the command that failed above
    // now has to create a new one.
    const TResult result = Run("store-database-credentials", "SYSDBA\nsecond-secret\n");
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::DatabasePassword), "second-secret");
    EXPECT_EQ(ReadWholeFile(FStore + ".damaged"), bytes);
}

TEST_F(VeltoSetup, TheSharedAccountsPasswordIsStoredFromOneLineAndNeverShown)
{
    // The exit code 1 means that no password is stored. It is expected twice, first without a
    // store at all and then with a store that holds only the database credentials, so the mere
    // presence of the file must not count as a yes.
    EXPECT_EQ(Run("has-global-password").ExitCode, 1);
    EXPECT_FALSE(fs::exists(FStore)) << "asking creates no store";
    ASSERT_EQ(Run("store-database-credentials", "SYSDBA\ndb-secret\n").ExitCode, 0);
    EXPECT_EQ(Run("has-global-password").ExitCode, 1);

    // An ordinary password of 24 characters, then one at the limit of 255. The second replaces the
    // first and is the value the refusals further down expect to find, so the order of the two
    // matters.
    for (const std::string &password : {std::string("p7Rk2mQx9LbT4wZc8NvH3sJd"), std::string(255, 'k')}) {
        const TResult stored = Run("store-global-password", password + "\n");
        EXPECT_EQ(stored.ExitCode, 0) << stored.Errors;
        // The output is compared as a whole rather than searched, which also rules out that the
        // password is echoed in it.
        EXPECT_EQ(stored.Output, "Password of the user GLOBAL stored in " + FStore + "\n");
        EXPECT_EQ(stored.Errors, "");
        const TVeltoSecurity store(FStore);
        EXPECT_EQ(store.ReadData(VeltoSecuritySlot::GlobalAccountPassword), password);
        // Writing one slot must leave the others alone; the database password stored before the
        // loop serves as the witness.
        EXPECT_EQ(store.ReadData(VeltoSecuritySlot::DatabasePassword), "db-secret");
        EXPECT_EQ(Run("has-global-password").ExitCode, 0);
    }

    // An empty line is refused here, whereas the commands in SecretCommands take it as a request
    // to clear the secret. The "empty line" case has text on its second line, to show that the
    // program does not skip ahead to it.
    const struct {
        const char *Case;
        std::string Input;
        std::string Error;
    } refused[] = {
        {"no line", "", "expected the password of the user GLOBAL on one line; an empty password is refused"},
        {"empty line", "\nsecond-line\n",
         "expected the password of the user GLOBAL on one line; an empty password is refused"},
        {"too long", std::string(256, 'k') + "\n",
         "the password of the user GLOBAL is longer than 255 characters"},
    };
    for (const auto &refusal : refused) {
        SCOPED_TRACE(refusal.Case);
        const TResult result = Run("store-global-password", refusal.Input);
        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_EQ(result.Errors, "VeltoSetup: " + refusal.Error + "\n");
        // Read back after each refusal, so that a refused input which had already overwritten or
        // cleared the slot would be noticed.
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::GlobalAccountPassword), std::string(255, 'k'));
    }
}

// The server's settings as their next load reads them; every file the load
// leaves in the program folder is added to `written`.
std::unique_ptr<TServerParameters> SettingsTheServerReads(const fs::path &home, std::string &written)
{
    // The caller owns the settings returned. `written` is appended to and never cleared here, so
    // callers start with an empty string if they want the traces of one load only.
    auto params = std::make_unique<TServerParameters>();
    std::vector<std::string> osLog;
    // The check is an EXPECT because googletest's ASSERT macros return without a value and so
    // compile only in functions returning void. A failed load is reported, and the function still
    // goes on to collect the files.
    EXPECT_TRUE(InitialiseSettings(*params, home.string(), [&](const std::string &text) { osLog.push_back(text); }));
    // The log writer is stopped before the folder is read, so that the search below does not run
    // while log files are still being written.
    StopLogWriter();
    for (const auto &entry : fs::recursive_directory_iterator(home))
        if (entry.is_regular_file() && entry.path().filename() != "security.dat")
            written += ReadWholeFile(entry.path());
    // Text handed to the operating system's log reaches no file in the folder, so it is gathered
    // through the callback and searched together with the files.
    for (const std::string &line : osLog)
        written += line;
    return params;
}

// A secret the set-up program reads from standard input alone into the
// credentials store, with its command's texts and limits.
struct TSecretCommand {
    // Used as the last part of the test's name, where googletest accepts only letters, digits and
    // underscores and wants each name once.
    const char *Name;
    const char *Command;
    int Slot; // of VeltoSecuritySlot
    // Where the server's settings hold it once loaded; nullptr for a
    // secret of another program.
    std::string (*ServerReads)(const TServerParameters &);
    // What the command prints before the store's path.
    std::string StoredNotice;
    std::string ClearedNotice;
    // Values the tests give it; each holds Mark, which no file, log or
    // notice may show.
    std::string Mark;
    // First and Second are stored one after the other and must differ, or the replacing step would
    // prove nothing.
    std::string First;
    std::string Second;
    // Stored before the refusals are tried, and expected to be unchanged after each of them.
    std::string Kept;
    // Given on the command line, which Run does not quote, so it must hold no blanks or shell
    // characters. That is why the pass phrase entry has hyphens here although its other values
    // contain blanks.
    std::string Argument;
    // The longest input the command takes, counted as typed. For a value given in hexadecimal this
    // is the number of digits, not the number of bytes stored.
    std::string Longest;
    // What the slot holds after Longest, when the command turns it.
    std::optional<std::string> LongestStored;
    // Error is the bare message: the tests put "VeltoSetup: " before it and a line end after it,
    // and compare the whole of standard error with the result.
    struct TRefusal {
        const char *Case;
        std::string Input;
        std::string Error;
    };
    std::vector<TRefusal> Refused;
};

// googletest finds this overload through the parameter's type, so it must stay in the same
// namespace. Failure messages then name the command, where the default printer would dump the
// bytes of the structure.
void PrintTo(const TSecretCommand &secret, std::ostream *out)
{
    *out << secret.Command;
}

// The refusals every such command shares: no line, a line one longer than
// `longest`, a control character inside `sample`.
std::vector<TSecretCommand::TRefusal> LineRefusals(const std::string &name, const std::string &longest,
                                                   std::string sample)
{
    // Puts a tab in the middle: "Dd3-secret" has 10 characters, so it becomes "Dd3-s", tab,
    // "ecret". For secrets of fixed length the samples vary. The marker's sample has 31 characters
    // and reaches the required 32 with the tab, so only the tab can be at fault. The initial
    // vector's grows from 16 to 17, so the control character has to be reported ahead of the wrong
    // length.
    sample.insert(sample.size() / 2, "\t");
    return {
        {"no line", "", "expected the " + name + " on one line; an empty line clears it"},
        {"too long", longest + "x\n",
         "the " + name + " is longer than " + std::to_string(longest.size()) + " characters"},
        {"control character", sample + "\n", "the " + name + " holds a control character"},
    };
}

// A text of `size` characters that begins with `start`.
std::string Padded(std::string start, std::size_t size)
{
    // Counts bytes: "MRK-first" with a size of 32 gets 23 dots, and the two-byte letter in the
    // marker's "not ASCII" case counts as two. A start longer than `size` would be cut, so callers
    // pass shorter ones.
    start.resize(size, '.');
    return start;
}

// Lets an entry add refusals of its own to the shared ones within a single initialiser. `first` is
// a copy, so the argument is not changed.
std::vector<TSecretCommand::TRefusal> Joined(std::vector<TSecretCommand::TRefusal> first,
                                             const std::vector<TSecretCommand::TRefusal> &more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// Designated initialisers must follow the order in which the members are declared. LongestStored
// is set only where hexadecimal digits are turned into bytes: the salt's 16 digits become 8 bytes,
// the vector's 32 become 16. Both results begin with a zero byte, so the strings are built with an
// explicit length; without it they would end at that byte and be empty. The vector's last two
// digits are capitals, which must be accepted as well.
const TSecretCommand SecretCommands[] = {
    {
        .Name = "R3302Token",
        .Command = "store-r3302-token",
        .Slot = VeltoSecuritySlot::R3302AuthorizationToken,
        .ServerReads = [](const TServerParameters &params) { return params.Server.HttpAuthorizationToken; },
        .StoredNotice = "R3302 authorization token stored in ",
        .ClearedNotice = "R3302 authorization token cleared in ",
        .Mark = "token-",
        .First = "Zt7-token-first",
        .Second = "Zt7-token-second",
        .Kept = "Zt7-token-kept",
        .Argument = "Zt7-token-argument",
        .Longest = std::string(2048, 't'),
        .Refused =
            {
                {"no line", "", "expected the token on one line; an empty line clears it"},
                {"too long", std::string(2049, 't') + "\n", "the token is longer than 2048 characters"},
                {"control character", "Zt7\ttoken\n", "the token holds a control character"},
            },
    },
    {
        .Name = "WatchdogPassword",
        .Command = "store-watchdog-password",
        .Slot = VeltoSecuritySlot::WatchdogPassword,
        .ServerReads = [](const TServerParameters &params) { return params.Server.WatchdogPassword; },
        .StoredNotice = "Watchdog password stored in ",
        .ClearedNotice = "Watchdog password cleared in ",
        .Mark = "secret-",
        .First = "Wd9-secret-first",
        .Second = "Wd9-secret-second",
        .Kept = "Wd9-secret-kept",
        .Argument = "Wd9-secret-argument",
        .Longest = std::string(255, 'w'),
        .Refused =
            {
                {"no line", "", "expected the watchdog password on one line; an empty line clears it"},
                {"too long", std::string(256, 'w') + "\n", "the watchdog password is longer than 255 characters"},
                {"control character", "Wd9\tsecret\n", "the watchdog password holds a control character"},
            },
    },
    {
        .Name = "ImportArchivePassword",
        .Command = "store-import-password",
        .Slot = VeltoSecuritySlot::ImportArchivePassword,
        .ServerReads = nullptr,
        .StoredNotice = "Import archive password stored in ",
        .ClearedNotice = "Import archive password cleared in ",
        .Mark = "secret-",
        .First = "Ip4-secret-first",
        .Second = "Ip4-secret-second",
        .Kept = "Ip4-secret-kept",
        .Argument = "Ip4-secret-argument",
        .Longest = std::string(255, 'i'),
        .Refused =
            {
                {"no line", "", "expected the import archive password on one line; an empty line clears it"},
                {"too long", std::string(256, 'i') + "\n", "the import archive password is longer than 255 characters"},
                {"control character", "Ip4\tsecret\n", "the import archive password holds a control character"},
            },
    },
    {
        .Name = "ExportArchivePassword",
        .Command = "store-export-password",
        .Slot = VeltoSecuritySlot::ExportArchivePassword,
        .ServerReads = nullptr,
        .StoredNotice = "Export archive password stored in ",
        .ClearedNotice = "Export archive password cleared in ",
        .Mark = "secret-",
        .First = "Ex5-secret-first",
        .Second = "Ex5-secret-second",
        .Kept = "Ex5-secret-kept",
        .Argument = "Ex5-secret-argument",
        .Longest = std::string(255, 'e'),
        .Refused =
            {
                {"no line", "", "expected the export archive password on one line; an empty line clears it"},
                {"too long", std::string(256, 'e') + "\n", "the export archive password is longer than 255 characters"},
                {"control character", "Ex5\tsecret\n", "the export archive password holds a control character"},
            },
    },
    {
        .Name = "SummaryArchivePassword",
        .Command = "store-summary-password",
        .Slot = VeltoSecuritySlot::SummaryArchivePassword,
        .ServerReads = nullptr,
        .StoredNotice = "Summary archive password stored in ",
        .ClearedNotice = "Summary archive password cleared in ",
        .Mark = "secret-",
        .First = "Sm6-secret-first",
        .Second = "Sm6-secret-second",
        .Kept = "Sm6-secret-kept",
        .Argument = "Sm6-secret-argument",
        .Longest = std::string(255, 's'),
        .Refused =
            {
                {"no line", "", "expected the summary archive password on one line; an empty line clears it"},
                {"too long", std::string(256, 's') + "\n", "the summary archive password is longer than 255 characters"},
                {"control character", "Sm6\tsecret\n", "the summary archive password holds a control character"},
            },
    },
    {
        .Name = "ConsoleCallPassword",
        .Command = "store-console-password",
        .Slot = VeltoSecuritySlot::ConsoleCallPassword,
        .ServerReads = nullptr,
        .StoredNotice = "Console call password stored in ",
        .ClearedNotice = "Console call password cleared in ",
        .Mark = "secret-",
        .First = "Cc7-secret-first",
        .Second = "Cc7-secret-second",
        .Kept = "Cc7-secret-kept",
        .Argument = "Cc7-secret-argument",
        .Longest = std::string(255, 'c'),
        .Refused =
            {
                {"no line", "", "expected the console call password on one line; an empty line clears it"},
                {"too long", std::string(256, 'c') + "\n", "the console call password is longer than 255 characters"},
                {"control character", "Cc7\tsecret\n", "the console call password holds a control character"},
            },
    },
    {
        .Name = "EmailObjectKey",
        .Command = "store-email-object-key",
        .Slot = VeltoSecuritySlot::MailObjectKey,
        .ServerReads = nullptr,
        .StoredNotice = "E-mail object key stored in ",
        .ClearedNotice = "E-mail object key cleared in ",
        .Mark = "secret-",
        .First = "Eo1-secret-first-key",
        .Second = "Eo1-secret-second-key",
        .Kept = "Eo1-secret-kept-key",
        .Argument = "Eo1-secret-argument-key",
        .Longest = std::string(255, 'o'),
        .Refused = Joined(LineRefusals("e-mail object key", std::string(255, 'o'), "Eo1-secret-key-text"),
                          {{"shorter than its cipher's key", "Eo1-secret-15ch\n",
                            "the e-mail object key is shorter than 16 characters"}}),
    },
    {
        .Name = "TestRequestKey",
        .Command = "store-test-request-key",
        .Slot = VeltoSecuritySlot::TestRequestKey,
        .ServerReads = nullptr,
        .StoredNotice = "Test request key stored in ",
        .ClearedNotice = "Test request key cleared in ",
        .Mark = "secret-",
        .First = "Tr2-secret-first-key",
        .Second = "Tr2-secret-second-key",
        .Kept = "Tr2-secret-kept-key",
        .Argument = "Tr2-secret-argument-key",
        .Longest = std::string(255, 'r'),
        .Refused = Joined(LineRefusals("test request key", std::string(255, 'r'), "Tr2-secret-key-text"),
                          {{"shorter than its cipher's key", "Tr2-secret-15ch\n",
                            "the test request key is shorter than 16 characters"}}),
    },
    {
        .Name = "DirectDataArchivePassword",
        .Command = "store-direct-data-password",
        .Slot = VeltoSecuritySlot::DirectDataArchivePassword,
        .ServerReads = nullptr,
        .StoredNotice = "Direct-data archive password stored in ",
        .ClearedNotice = "Direct-data archive password cleared in ",
        .Mark = "secret-",
        .First = "Dd3-secret-first",
        .Second = "Dd3-secret-second",
        .Kept = "Dd3-secret-kept",
        .Argument = "Dd3-secret-argument",
        .Longest = std::string(255, 'd'),
        .Refused = LineRefusals("direct-data archive password", std::string(255, 'd'), "Dd3-secret"),
    },
    {
        .Name = "DispatcherKey",
        .Command = "store-dispatcher-key",
        .Slot = VeltoSecuritySlot::DispatcherPasswordKey,
        .ServerReads = nullptr,
        .StoredNotice = "Dispatcher key stored in ",
        .ClearedNotice = "Dispatcher key cleared in ",
        .Mark = "secret-",
        .First = "Dk4-secret-first-key",
        .Second = "Dk4-secret-second-key",
        .Kept = "Dk4-secret-kept-key",
        .Argument = "Dk4-secret-argument-key",
        .Longest = std::string(255, 'k'),
        .Refused = Joined(LineRefusals("dispatcher key", std::string(255, 'k'), "Dk4-secret-key-text"),
                          {{"shorter than its cipher's key", "Dk4-secret-15ch\n",
                            "the dispatcher key is shorter than 16 characters"}}),
    },
    {
        .Name = "ImportXmlMarker",
        .Command = "store-import-xml-marker",
        .Slot = VeltoSecuritySlot::ImportXmlMarker,
        .ServerReads = nullptr,
        .StoredNotice = "Import XML marker stored in ",
        .ClearedNotice = "Import XML marker cleared in ",
        .Mark = "MRK-",
        .First = Padded("MRK-first", 32),
        .Second = Padded("MRK-second", 32),
        .Kept = Padded("MRK-kept", 32),
        .Argument = Padded("MRK-argument", 32),
        .Longest = std::string(32, 'M'),
        .Refused = Joined(LineRefusals("import XML marker", std::string(32, 'M'), Padded("MRK-", 31)),
                          {{"shorter", Padded("MRK-", 31) + "\n",
                            "the import XML marker must be 32 printable ASCII characters"},
                           {"not ASCII", Padded("MRK-\xc3\xa9", 32) + "\n",
                            "the import XML marker must be 32 printable ASCII characters"}}),
    },
    {
        .Name = "ImportXmlSalt",
        .Command = "store-import-xml-salt",
        .Slot = VeltoSecuritySlot::ImportXmlSalt,
        .ServerReads = nullptr,
        .StoredNotice = "Import XML salt stored in ",
        .ClearedNotice = "Import XML salt cleared in ",
        .Mark = "s7-",
        .First = "s7-first",
        .Second = "s7-secnd",
        .Kept = "s7-kept!",
        .Argument = "s7-argum",
        // Any bytes, as hexadecimal digits.
        .Longest = "00ff7f0a80c3e9fe",
        .LongestStored = std::string("\x00\xff\x7f\x0a\x80\xc3\xe9\xfe", 8),
        .Refused = Joined(LineRefusals("import XML salt", "00ff7f0a80c3e9fe", "s7-salt!"),
                          {{"seven characters", "s7-salt\n",
                            "the import XML salt must be 8 printable ASCII characters or 16 hexadecimal digits"},
                           {"sixteen, not hexadecimal", "00ff7f0a80c3e9fg\n",
                            "the import XML salt must be 8 printable ASCII characters or 16 hexadecimal digits"}}),
    },
    {
        .Name = "ImportXmlInitialVector",
        .Command = "store-import-xml-iv",
        .Slot = VeltoSecuritySlot::ImportXmlInitialVector,
        .ServerReads = nullptr,
        .StoredNotice = "Import XML initial vector stored in ",
        .ClearedNotice = "Import XML initial vector cleared in ",
        .Mark = "iv5-",
        .First = "iv5-first-vector",
        .Second = "iv5-second-vectr",
        .Kept = "iv5-kept-vector!",
        .Argument = "iv5-argument-vec",
        .Longest = "000102030405060708090a0b0c0d0eFF",
        .LongestStored = std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\xff", 16),
        .Refused = Joined(
            LineRefusals("import XML initial vector", "000102030405060708090a0b0c0d0eFF", "iv5-vector-text!"),
            {{"seventeen characters", "iv5-vector-text!!\n",
              "the import XML initial vector must be 16 printable ASCII characters or 32 hexadecimal digits"}}),
    },
    {
        .Name = "ImportXmlPassPhrase",
        .Command = "store-import-xml-passphrase",
        .Slot = VeltoSecuritySlot::ImportXmlPassPhrase,
        .ServerReads = nullptr,
        .StoredNotice = "Import XML pass phrase stored in ",
        .ClearedNotice = "Import XML pass phrase cleared in ",
        .Mark = "secret-",
        .First = "Xp6 secret-first phrase",
        .Second = "Xp6 secret-second phrase",
        .Kept = "Xp6 secret-kept phrase",
        .Argument = "Xp6-secret-argument",
        .Longest = std::string(255, 'p'),
        .Refused = LineRefusals("import XML pass phrase", std::string(255, 'p'), "Xp6 secret"),
    },
};

// Joins the fixture with the parameter, so that both tests below run for each entry of
// SecretCommands with a new folder each time.
class VeltoSetupSecret : public VeltoSetup, public testing::WithParamInterface<TSecretCommand> {};

TEST_P(VeltoSetupSecret, IsStoredReplacedAndClearedFromStandardInput)
{
    const TSecretCommand &secret = GetParam();
    // Fills another slot first, so that each step can show that it touches only its own.
    ASSERT_EQ(Run("store-database-credentials", "SYSDBA\ndb-secret\n").ExitCode, 0);
    // The steps share one store and build on each other: the second needs a value to replace, and
    // the last needs one to clear.
    const struct {
        const char *Case;
        std::string Input;
        std::string Stored;
        std::string Output;
    } steps[] = {
        {"stored", secret.First + "\n", secret.First, secret.StoredNotice + FStore + "\n"},
        {"replaced, a CR LF line end is no part of it", secret.Second + "\r\n", secret.Second,
         secret.StoredNotice + FStore + "\n"},
        {"as long as it may be", secret.Longest + "\n", secret.LongestStored.value_or(secret.Longest),
         secret.StoredNotice + FStore + "\n"},
        {"cleared by an empty line", "\n", "", secret.ClearedNotice + FStore + "\n"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Case);
        const TResult result = Run(secret.Command, step.Input);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        EXPECT_EQ(result.Output, step.Output);
        EXPECT_EQ(result.Errors, "");
        // The store is opened anew for each check, so the value comes from what the program wrote
        // to disk. A cleared slot reads as an empty string.
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(secret.Slot), step.Stored);
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::DatabasePassword), "db-secret");
        std::string written;
        // The settings are loaded even for a secret the server does not use, because the files and
        // log lines of that load are searched too.
        const std::unique_ptr<TServerParameters> serverSettings = SettingsTheServerReads(FHome, written);
        if (secret.ServerReads) {
            // After the clearing step this expects an empty value, so the server must not fall
            // back on an earlier one.
            EXPECT_EQ(secret.ServerReads(*serverSettings), step.Stored);
        }
        written += result.Output + result.Errors;
        EXPECT_EQ(written.find(secret.Mark), std::string::npos) << "no file, log or notice shows the secret";
    }
}

TEST_P(VeltoSetupSecret, OneThatCannotBeSentIsRefusedAndTheStoredOneKept)
{
    const TSecretCommand &secret = GetParam();
    // No credentials are stored beforehand, so this also shows that the secret's own command can
    // create the store.
    ASSERT_EQ(Run(secret.Command, secret.Kept + "\n").ExitCode, 0);
    for (const auto &refusal : secret.Refused) {
        SCOPED_TRACE(refusal.Case);
        const TResult result = Run(secret.Command, refusal.Input);
        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_EQ(result.Errors, "VeltoSetup: " + refusal.Error + "\n");
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(secret.Slot), secret.Kept);
    }
    // Never from the command line, where other users could read it.
    const TResult argument = Run(std::string(secret.Command) + " " + secret.Argument);
    EXPECT_EQ(argument.ExitCode, 2);
    EXPECT_EQ(argument.Errors.find(secret.Argument), std::string::npos);
    EXPECT_EQ(TVeltoSecurity(FStore).ReadData(secret.Slot), secret.Kept);
}

// The generator turns the Name field into the suffix of the test's name, which allows a single
// command to be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Commands, VeltoSetupSecret, testing::ValuesIn(SecretCommands),
                         [](const testing::TestParamInfo<TSecretCommand> &info) { return info.param.Name; });

// The command a program's warning names for a secret at its published
// default is the one above that stores that slot.
TEST(VeltoSetupCommands, EveryPublishedSecretsCommandStoresItsSlot)
{
    // The check runs in one direction: a published secret needs an entry in the table, while the
    // table may hold commands for other slots.
    for (const TPublishedSecretSlot &slot : PublishedSecretSlots()) {
        SCOPED_TRACE(slot.SetupCommand);
        const auto command = std::ranges::find_if(
            SecretCommands, [&](const TSecretCommand &secret) { return secret.Command == slot.SetupCommand; });
        // Asserted because the next line dereferences the result, which must not be the end of the
        // array.
        ASSERT_NE(command, std::end(SecretCommands));
        EXPECT_EQ(command->Slot, slot.Slot);
    }
}

// The token's old place, in clear text in the settings file: the first store
// takes the key out and says so; later ones find nothing to take out.
TEST_F(VeltoSetup, TheR3302TokenTakesItsKeyOutOfTheSettingsFile)
{
    ASSERT_EQ(Run("store-database-credentials", "SYSDBA\ndb-secret\n").ExitCode, 0);
    const fs::path settings = FHome / "CvMonitorServer.ini";
    // The key stands between other keys and sections, after a comment, so that the comparison
    // below shows whether the rewrite keeps everything around it, including the CR LF line ends.
    WriteWholeFile(settings, "; the controllers' token\r\n"
                             "[SERVER]\r\n"
                             "PORT=15000\r\n"
                             "HTTP_AUTHORIZATION_TOKEN=ini-token-Qm4r\r\n"
                             "[LOG]\r\n"
                             "LogDebug=FALSE\r\n");
    const struct {
        const char *Case;
        std::string Input;
        std::string Output;
    } steps[] = {
        {"stored, the key removed", "Zt7-token-first\n",
         "R3302 authorization token stored in " + FStore + "\nHTTP_AUTHORIZATION_TOKEN removed from " +
             settings.string() + "\n"},
        {"replaced, no key left", "Zt7-token-second\n", "R3302 authorization token stored in " + FStore + "\n"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Case);
        const TResult result = Run("store-r3302-token", step.Input);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        EXPECT_EQ(result.Output, step.Output);
        EXPECT_EQ(result.Errors, "");
        // Only the key's line may be gone, along with its line end. In the second step the same
        // text shows that a store with nothing to remove leaves the file as it was.
        EXPECT_EQ(ReadWholeFile(settings),
                  "; the controllers' token\r\n[SERVER]\r\nPORT=15000\r\n[LOG]\r\nLogDebug=FALSE\r\n");
        std::string written;
        // The expected token is the input without its final line feed: the 16 characters typed in
        // the first step give a token of 15.
        EXPECT_EQ(SettingsTheServerReads(FHome, written)->Server.HttpAuthorizationToken,
                  step.Input.substr(0, step.Input.size() - 1));
        // The old token from the settings file and both new ones contain "token-", so one search
        // covers them. The comment in the settings file has the word without the hyphen and does
        // not match.
        EXPECT_EQ(written.find("token-"), std::string::npos) << "no file, log or notice shows a token";
    }
}

} // namespace
