/*
 * Runs the whole backup against simulated controllers and a clock that the test sets. A test
 * describes its simulators, lists their addresses, starts the backup and moves the clock with
 * RunAt, whose last argument goes up by one with each run of the same backup object. The outcome
 * is judged by the files in the backup folder, the error lines in the log and the requests each
 * simulator received. Since files from earlier runs stay in the folder, the order of the runs
 * within a test matters.
 */
#include "tools/controllerbackup/tests/ControllerBackupFixture.h"

#include "KroShare/uKroVersion.h"
#include "testing/uLogCapture.h"
#include "testing/uR3302Simulator.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <optional>

using namespace kroshare;

namespace fs = std::filesystem;

namespace {

// Adds a log capture to the shared fixture. This Start hides the one of the base class, so a test
// that builds its TControllerBackup directly must also fill FLog itself before it looks for
// errors.
class ControllerBackupRun : public ControllerBackupFixture {
protected:
    // The log writer takes the log at start: the capture comes after it.
    std::unique_ptr<TControllerBackup> Start()
    {
        auto backup = ControllerBackupFixture::Start();
        FLog.emplace();
        return backup;
    }

    // The messages of error lines that hold the text.
    static std::vector<std::string> Errors(const std::string &text)
    {
        // Callers compare the number of messages with 1, so a failure that is logged twice fails a
        // test just as a missing one does.
        std::vector<std::string> found;
        for (const TLogCapture::TLine &line : TLogCapture::Containing(text))
            if (line.Level == kltError)
                found.push_back(line.Message);
        return found;
    }

    // Empty until the backup has started. The backup is a local of the test body and is therefore
    // destroyed before this capture, which belongs to the fixture.
    std::optional<TLogCapture> FLog;
};

// A site first seen in March gets its initial and its March backup, as
// served; April adds only April; May deletes March once May validates.
// Every request names the program's version.
TEST_F(ControllerBackupRun, MonthsFollowTheScheduleAndTheTwoLatestStay)
{
    TR3302Simulator controller;
    controller.SetSystemInfo("North Depot", "2.4.1");
    const std::string march = Zip("march");
    controller.SetBackup(march);
    ListControllers({controller.Address()});
    const auto backup = Start();

    // One second past the default schedule of 22:00. This first run needs two files, the initial
    // one and the one for March, and fetches each with its own request.
    RunAt(*backup, EncodeDateTime(2024, 3, 15, 22, 0, 1, 0), 1);
    EXPECT_EQ(Backup("North Depot initial.bak"), march);
    EXPECT_EQ(Backup("North Depot 3-2024.bak"), march);

    // Present files are not fetched again.
    const std::string april = Zip("april");
    // The simulator serves other content from now on, so a March file with its old content proves
    // that the second run left it alone.
    controller.SetBackup(april);
    RunAt(*backup, EncodeDateTime(2024, 3, 31, 22, 30, 0, 0), 2);
    EXPECT_EQ(Backup("North Depot 3-2024.bak"), march);
    RunAt(*backup, EncodeDateTime(2024, 4, 1, 23, 0, 0, 0), 3);
    EXPECT_EQ(Backup("North Depot initial.bak"), march);
    EXPECT_EQ(Backup("North Depot 3-2024.bak"), march) << "the previous month stays";
    EXPECT_EQ(Backup("North Depot 4-2024.bak"), april);

    const std::string may = Zip("may");
    controller.SetBackup(may);
    // In May the current and the previous month stay, 5-2024 and 4-2024, and 3-2024 goes. The
    // initial backup does not count as a month and is kept.
    RunAt(*backup, EncodeDateTime(2024, 5, 2, 22, 0, 30, 0), 4);
    EXPECT_FALSE(Exists("North Depot 3-2024.bak"));
    EXPECT_TRUE(Exists("North Depot 4-2024.bak"));
    EXPECT_EQ(Backup("North Depot 5-2024.bak"), may);
    EXPECT_EQ(Backup("North Depot initial.bak"), march);

    const std::vector<TR3302SimRequest> requests = controller.Requests();
    ASSERT_FALSE(requests.empty());
    // The same fallback as in the constructor of TControllerAPI: a build without a version number
    // reports itself as "Debug".
    const std::string version = ProgramVersion() == "0.0.0.0" ? "Debug" : ProgramVersion();
    for (const TR3302SimRequest &request : requests) {
        SCOPED_TRACE(request.Target);
        EXPECT_EQ(request.Listener, TR3302Listener::Https) << "a line without a port is HTTPS on 443";
        EXPECT_EQ(request.Header("X-Velto-Version"), version);
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
    }
    // The four runs fetch two, none, one and one backup.
    EXPECT_EQ(controller.Requests("GET", R3302SimPath::Backup).size(), 4u) << "initial, March, April, May";
    // The index is only evaluated when the check fails, and then the list holds at least one
    // message.
    EXPECT_TRUE(Errors("Failed to backup site").empty()) << Errors("Failed to backup site")[0];
}

// Started before the scheduled time the backup waits for it; started after
// it, it runs at once; either way once a day.
TEST_F(ControllerBackupRun, OneRunADayAfterTheScheduledTime)
{
    TR3302Simulator controller;
    // A port other than 443 in the line selects plain HTTP.
    ListControllers({controller.Address() + ":" + std::to_string(controller.Port(TR3302Listener::Http))});
    {
        // The inner block ends the first backup before the second one starts on the same folder
        // and clock.
        const auto backup = Start();
        EXPECT_FALSE(WaitFor([&] { return backup->Runs() > 0; }, std::chrono::milliseconds(200)))
            << "21:00 is before the schedule";
        RunAt(*backup, EncodeDateTime(2024, 3, 15, 22, 0, 1, 0), 1);
        FClock.Set(FClock.Current() + std::chrono::hours(1));
        EXPECT_FALSE(WaitFor([&] { return backup->Runs() > 1; }, std::chrono::milliseconds(200)));
        // The schedule is in local time but the clock holds system time, so 21:59 local has to be
        // converted by way of UTC.
        FClock.Set(SystemFromUTCDateTime(TTimeZoneUtilities::LocalTimeToUTC(EncodeDateTime(2024, 3, 16, 21, 59, 0, 0))));
        EXPECT_FALSE(WaitFor([&] { return backup->Runs() > 1; }, std::chrono::milliseconds(200)));
        RunAt(*backup, EncodeDateTime(2024, 3, 16, 22, 0, 1, 0), 2);
    }
    // Ten days after 16 March it is still March, which is why the file name checked below carries
    // 3-2024.
    FClock.Set(FClock.Current() + std::chrono::hours(24 * 10));
    // A new object counts its runs from zero, so its first run gives 1 whatever the earlier object
    // did.
    const auto late = Start();
    ASSERT_TRUE(WaitFor([&] { return late->Runs() == 1; })) << "started after 22:00, it runs at once";
    EXPECT_TRUE(Exists("North Substation 3-2024.bak")) << "the fixture's name, over plain HTTP";
}

// Each site fails on its own and names itself; the others go on.
TEST_F(ControllerBackupRun, FailingSitesAreLoggedAndLeaveNoFile)
{
    // The refusal looks for "2.8." with its second dot. "2.8.4" begins with it, while " 2.80 " is
    // trimmed to "2.80" and passes.
    TR3302Simulator slashes, firmware284, firmware280, missing;
    slashes.SetSystemInfo("A/B: C", "2.4.1");
    firmware284.SetSystemInfo("Old Firmware", "2.8.4");
    firmware280.SetSystemInfo("Newer Firmware", " 2.80 ");
    missing.SetSystemInfo("Missing Backup", "2.4.1");
    missing.SetBackup("{\"error\": \"no backup\"}", 404);
    ListControllers({firmware284.Address(), missing.Address(), "not-a-port:x1", slashes.Address(),
                     firmware280.Address()});
    const auto backup = Start();
    RunAt(*backup, EncodeDateTime(2024, 3, 15, 22, 0, 1, 0), 1);

    EXPECT_TRUE(Exists("A B C initial.bak"));
    EXPECT_TRUE(Exists("A B C 3-2024.bak"));
    EXPECT_TRUE(Exists("Newer Firmware 3-2024.bak")) << "only \"2.8.\" is refused";
    std::vector<std::string> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(Backups()))
        files.push_back(entry.path().filename().string());
    // Two sites succeed, and each leaves an initial and a monthly file.
    EXPECT_EQ(files.size(), 4u) << "no file of the failed sites";
    // The version is known from the configuration answer, so the refusal comes before any download
    // is asked for.
    EXPECT_TRUE(firmware284.Requests("GET", R3302SimPath::Backup).empty());

    // The part before the "@" is the site name. It is empty for the line with the bad port,
    // because that line is refused before a configuration can be read; the whole line then stands
    // in place of the host, followed by the default port.
    const struct {
        std::string Line;
    } expected[] = {
        {"Failed to backup site:Old Firmware@" + firmware284.Address() + ":443 Exception:Firmware version 2.8.x"},
        {"Failed to backup site:Missing Backup@" + missing.Address() + ":443 Exception:HTTP ERROR:404"},
        {"Failed to backup site:@not-a-port:x1:443 Exception:'x1' is not a valid integer value"},
    };
    for (const auto &line : expected)
        EXPECT_EQ(Errors(line.Line).size(), 1u) << line.Line;
    // Reading the site list from the database fails in this setup. It costs one error line, and
    // the listed controllers are backed up all the same.
    EXPECT_EQ(Errors("Failed to load list of sites for backup from database. Exception:").size(), 1u);
}

// Two controllers that report the same name (here none: "Unknown") share
// the files: the second finds them present and is not downloaded.
TEST_F(ControllerBackupRun, ControllersOfOneNameShareTheirFiles)
{
    TR3302Simulator first, second;
    for (TR3302Simulator *controller : {&first, &second})
        controller->SetReply("GET", R3302SimPath::Configuration, nlohmann::json{{"system_info", nlohmann::json::object()}});
    // The counts below depend on the controllers being handled in the order of this list, the
    // second one after the files of the first are in place.
    ListControllers({first.Address(), second.Address()});
    const auto backup = Start();
    RunAt(*backup, EncodeDateTime(2024, 3, 15, 22, 0, 1, 0), 1);
    EXPECT_TRUE(Exists("Unknown initial.bak"));
    EXPECT_TRUE(Exists("Unknown 3-2024.bak"));
    EXPECT_EQ(first.Requests("GET", R3302SimPath::Backup).size(), 2u);
    // The second controller is still asked for its configuration, since the file names can only be
    // formed once its name is known.
    EXPECT_EQ(second.Requests("GET", R3302SimPath::Configuration).size(), 1u);
    EXPECT_TRUE(second.Requests("GET", R3302SimPath::Backup).empty());
}

// With certificate validation on, a controller is backed up only when its
// certificate leads to a trusted one and names its address.
TEST_F(ControllerBackupRun, ValidationOnRefusesAnUntrustedCertificate)
{
    TR3302Simulator trusted, untrusted;
    trusted.SetSystemInfo("Trusted", "2.4.1");
    untrusted.SetSystemInfo("Untrusted", "2.4.1");
    Setting("Main", "TLS_VALIDATE_CONTROLLER_CERTIFICATE", "true");
    ListControllers({trusted.Address(), untrusted.Address()});
    // The backup is built here rather than by Start because the options need a CA file. That file
    // holds the certificate of the first simulator only, so the second one has nothing to lead to.
    TControllerBackupOptions options = Options();
    options.CaFile = trusted.Certificate().Certificate.string();
    TControllerBackup backup(options);
    FLog.emplace();
    RunAt(backup, EncodeDateTime(2024, 3, 15, 22, 0, 1, 0), 1);
    EXPECT_TRUE(Exists("Trusted 3-2024.bak"));
    EXPECT_FALSE(Exists("Untrusted 3-2024.bak"));
    // The name before the "@" is empty, as the handshake fails before the controller can tell its
    // name.
    EXPECT_EQ(Errors("Failed to backup site:@" + untrusted.Address() + ":443 Exception:Certificate rejected: ").size(),
              1u);
    // A rejected certificate ends the connection before any HTTP request is sent.
    EXPECT_TRUE(untrusted.Requests().empty());
}

// A monthly file that is no zip archive is set aside as "<name>.invalid"
// (replacing an older one) and fetched again at the next daily run.
TEST_F(ControllerBackupRun, AnInvalidMonthIsSetAsideAndFetchedAgainNextDay)
{
    TR3302Simulator controller;
    controller.SetSystemInfo("North Depot", "2.4.1");
    // The download succeeds with status 200 and is stored as it came; the archive check only
    // follows afterwards.
    controller.SetBackup("not a zip (1)");
    ListControllers({controller.Address()});
    const auto backup = Start();

    RunAt(*backup, EncodeDateTime(2024, 3, 15, 22, 0, 1, 0), 1);
    EXPECT_FALSE(Exists("North Depot 3-2024.bak"));
    EXPECT_EQ(Backup("North Depot 3-2024.bak.invalid"), "not a zip (1)");
    // The first message names the file under its original name, although by now it lies beside it
    // as ".invalid".
    EXPECT_EQ(Errors("Invalid zip file:" + (Backups() / "North Depot 3-2024.bak").string() + ". Error:").size(), 1u);
    EXPECT_EQ(Errors("Invalid backup set aside as").size(), 1u);

    controller.SetBackup("not a zip (2)");
    // Renaming the bad file has freed the monthly name, so this run sees the month as missing and
    // downloads it again.
    RunAt(*backup, EncodeDateTime(2024, 3, 16, 22, 0, 1, 0), 2);
    EXPECT_EQ(Backup("North Depot 3-2024.bak.invalid"), "not a zip (2)") << "the older one is replaced";

    const std::string valid = Zip("valid");
    controller.SetBackup(valid);
    RunAt(*backup, EncodeDateTime(2024, 3, 17, 22, 0, 1, 0), 3);
    EXPECT_EQ(Backup("North Depot 3-2024.bak"), valid);
    EXPECT_EQ(Backup("North Depot initial.bak"), "not a zip (1)") << "the initial backup is never replaced";
}

} // namespace
