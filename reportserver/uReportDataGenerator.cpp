/*
 * Runs one background pass over the stored "D" mode headers and hands those that need work to
 * UpgradeDischargeHeader. The constructor starts the thread, Execute holds an item access entry
 * around the whole pass, and Walk does the work with its own engine. Walk first notes the
 * controllers, then pauses unless at full speed, then reads the keys and treats them one by one. A
 * failure at one header is logged and the pass goes on; a failure outside that loop ends it.
 */
#include "reportserver/uReportDataGenerator.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/sites/uCvR3300.h"
#include "server/alarms/uDischargeSummary.h"
#include "server/engine/uVeltoServerEngine.h"

#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

namespace reportserver {

namespace {

// The stored header of the key; none when it is no longer stored (replaced
// meanwhile by a summary header under a new key).
std::unique_ptr<TDeviceInputDataHeader> LoadHeader(TVeltoServerEngine &engine, int key)
{
    try {
        return engine.Jobs().GetDeviceInputHeaderByID(key);
    } catch (const std::exception &e) {
        // The vanished header is told apart only by the start of the exception's message. If that
        // wording changes, Walk logs such keys as errors instead of skipping them.
        if (std::string_view(e.what()).starts_with("Key data not located"))
            return nullptr;
        throw;
    }
}

// Holds one entry of the item access pool for the life of the object, each
// engine operation committing on its own.
class TThreadItemAccess {
public:
    TThreadItemAccess() { ItemAccessPool().Lock(true); }
    ~TThreadItemAccess() { ItemAccessPool().UnLock(); }
    TThreadItemAccess(const TThreadItemAccess &) = delete;
    TThreadItemAccess &operator=(const TThreadItemAccess &) = delete;
};

} // namespace

TReportDataGenerator::TReportDataGenerator(const TServerServices &services, bool fullSpeed,
                                           TReportDataGeneratorPauses pauses)
    : FServices(services), FFullSpeed(fullSpeed), FPauses(pauses),
      FThread("ReportDataGenerator", [this](TKroThread &thread) { Execute(thread); })
{
    // Started in the body, when the fields that Execute reads through the captured pointer are
    // already set.
    FThread.Start();
}

void TReportDataGenerator::Execute(TKroThread &thread)
{
    try {
        // Taken before Walk makes its engine and released after that engine is destroyed, also
        // when Walk throws.
        const TThreadItemAccess access;
        Walk(thread);
    } catch (const std::exception &e) {
        Log(std::string("Report Data Generator exception - ") + e.what(), ltError);
    }
}

void TReportDataGenerator::Walk(TKroThread &thread)
{
    TVeltoServerEngine engine(FServices);
    std::set<int> controllers;
    {
        // The block frees the loaded controllers before the long pause; only their IDs are kept. A
        // controller stored after this point is not part of the pass.
        TCvR3300s stored;
        engine.Sites().GetR3300sFromDB(stored, false);
        for (int i = 0; i < stored.Count(); ++i)
            controllers.insert(stored.GetItem(i)->GetR3300ID());
    }

    if (!FFullSpeed) {
        Log("Report Data Generator pausing", ltVerbose);
        if (!thread.Sleep(FPauses.First))
            return;
    }
    Log("Report Data Generator running", ltVerbose);

    TIntegerList keys;
    engine.Jobs().GetAllDeviceInputHeaderIDsByMode(keys, "D");
    if (keys.Count() > 0)
        Log("Report Data Generator processing " + std::to_string(keys.Count()) + " records", ltVerbose);

    std::unique_ptr<TDeviceInput> input;
    int inputKey = 0;
    for (int i = 0; i < keys.Count(); ++i) {
        // At full speed there is no sleep to end the pass, so this check is what lets a stop
        // request through between headers.
        if (thread.StopRequested())
            return;
        const int key = keys.Get(i);
        try {
            std::unique_ptr<TDeviceInputDataHeader> header = LoadHeader(engine, key);
            if (!header)
                continue;
            if (!input || header->GetDeviceInputID() != inputKey) {
                inputKey = header->GetDeviceInputID();
                input = engine.DeviceInputs().GetDeviceInputByID(inputKey);
            }
            // Exactly a string-voltage input: other kinds keep their headers.
            if (input && controllers.contains(input->GetR3300ID()) &&
                typeid(*input) == typeid(TDeviceInputStringVoltage)) {
                // A plain header gives null here and goes to the upgrade, as does a summary that
                // needs evaluation.
                const auto *summary = dynamic_cast<const TDischargeSummaryHeader *>(header.get());
                if (summary && !NeedsDischargeEvaluation(*summary)) {
                    std::cerr << i << ": OK Start " << FormatDateTime("dd-mm-yyyy hh:mm:ss", summary->GetStartDate())
                              << std::endl;
                } else {
                    if (summary)
                        std::cerr << i;  // the header step writes the rest of the line
                    TDeviceInputDataHeaders headers;
                    // The list takes over the header, so the local pointer is empty from here on;
                    // index 0 below is this single entry.
                    headers.InsertItem(std::move(header));
                    UpgradeDischargeHeader(engine, headers, 0, *input);
                }
            }
        } catch (const std::exception &e) {
            Log("Error procecessing data header:" + std::to_string(key) + " - " + e.what(), ltError);
        }
        // A failed header still waits here, but a vanished one skips the pause through continue.
        if (!FFullSpeed && !thread.Sleep(FPauses.AfterHeader))
            return;
    }
    Log("Report Data upgrade complete", ltVerbose);
}

} // namespace reportserver
