// The alarm producer in an alarm storm: one pass over 10,000 "Alarm" drop
// files naming 100 addresses, grouped into one e-mail per address, beside the
// core's queueing of one e-mail (BM_EmailOutboxAddEmail) that each of those
// e-mails costs at least.
#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "emaildispatcher/uThreadAlarmEmails.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

using namespace emaildispatcher;

namespace {

namespace fs = std::filesystem;

// With 100 addresses this gives each address 100 files a pass; changing either count also changes
// the "100 e-mails per pass" in the label below.
constexpr int DropFiles = 10000;
constexpr int Addresses = 100;

void WriteDropFiles(const std::string &folder)
{
    fs::create_directories(folder);
    for (int i = 0; i < DropFiles; ++i) {
        char name[32];
        // Zero padding gives Alarm00000.txt to Alarm09999.txt, 14 characters each, so name order
        // is also number order.
        std::snprintf(name, sizeof name, "Alarm%05d.txt", i);
        // As 50 divides 100, each address sees one site only: files 7 and 107 both go to operator7
        // with SiteID 7, file 57 to operator57 with SiteID 7 too.
        WriteWholeFile(fs::path(folder) / name,
                       "SiteID=" + std::to_string(i % 50) +
                           "\r\nUserRequested=0\r\nSitename=Site\r\nFromName=Velto\r\nFrom=Velto <velto@site.example>"
                           "\r\nTo=operator" +
                           std::to_string(i % Addresses) +
                           "@site.example\r\nSMS=\r\nSubject=Alarm\r\nAttach=\r\n\r\nSystem: Site\r\nDescription=High "
                           "temperature\r\nValue=41.5\r\n");
    }
}

void BM_AlarmEmailsStormPass(benchmark::State &state)
{
    // Declared first, so it is destroyed last, after the log and the processor that were given
    // paths under it.
    TTempFolder temp;
    TEmailConfiguration configuration(temp.Path().string());
    configuration.AlarmsDrop = temp.File("Drop/Alarms");
    configuration.ImmediateDrop = temp.File("Drop/Immediate");
    configuration.NotificationsLimit = 1 << 30;
    TCvCSVLog log;
    log.SetFilename(temp.File("CvEmailDispatcher.log"));
    TAlarmEmailsOptions options;
    options.OutboxFolder = temp.File("Outbox/Alarms");
    options.CounterFile = temp.File("EmailIds.txt");
    TAlarmEmailProcessor processor(options, configuration, log);
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts on an empty outbox and a full drop folder, prepared with the clock
        // stopped; on the first pass there is nothing to remove, which is no error.
        fs::remove_all(options.OutboxFolder);
        fs::create_directories(options.OutboxFolder);
        WriteDropFiles(configuration.AlarmsDrop);
        state.ResumeTiming();
        processor.Pass();
    }
    if (!fs::is_empty(configuration.AlarmsDrop))
        state.SkipWithError("drop files were left");
    // The rate counts drop files, not e-mails: five passes make 50,000 items.
    state.SetItemsProcessed(state.iterations() * DropFiles);
    state.SetLabel("100 e-mails per pass; yardstick: BM_EmailOutboxAddEmail");
}
BENCHMARK(BM_AlarmEmailsStormPass)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
