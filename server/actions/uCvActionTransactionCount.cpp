/*
 * Asks the engine's catalogue for the current transaction number, sends it out as a local message
 * on each run and logs it only now and then. The time of the last log line sits in a state shared
 * through the options, because a queued action runs at most once and could not remember it itself.
 */
#include "server/actions/uCvActionTransactionCount.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <utility>

namespace server {

namespace {

constexpr auto LogLineInterval = std::chrono::hours(48);

// The percentage with two decimals and a full stop, whatever the locale.
std::string Percentage(std::int64_t number, int threshold)
{
    // A threshold below 1 gives 0 instead of a division by zero or a reversed sign. The cast keeps
    // the fraction: 1 of 8 gives "12.50".
    const double percentage = threshold < 1 ? 0.0 : static_cast<double>(number) / threshold * 100;
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, percentage, std::chars_format::fixed, 2);
    return std::string(text, end);
}

} // namespace

TCvActionTransactionCountOptions TransactionCountOptionsFromServerParameters(const TServerParameters &parameters)
{
    // Made on the first call and shared by all later ones; a new state per call would let each
    // action log.
    static const auto processState = std::make_shared<TTransactionCountState>();
    TCvActionTransactionCountOptions options;
    options.Threshold = parameters.Server.TransactionCountThreshold;
    options.State = processState;
    return options;
}

TCvActionTransactionCount::TCvActionTransactionCount(TCvActionTransactionCountOptions options)
    : TCvAction(GetActionIdentifier()), FOptions(std::move(options))
{
}

void TCvActionTransactionCount::DoTryAction()
{
    // Stays -1 when the query raises, so listeners still get a message, with the flag "0" for any
    // threshold from -1 upwards.
    std::int64_t number = -1;
    try {
        number = FEngine->Catalogue().GetCurrentTransaction();
    } catch (const std::exception &e) {
        Log("[TCvActionTransactionCount]Exception:" + ExceptionClassName(e) + "-" + e.what(), ltDebug);
    }
    const int threshold = FOptions.Threshold;
    TCVLocalMessage::SendMessage("MLEVENT_TRANSACTION_COUNT",
                                 WriteCommaText({std::to_string(number), std::to_string(threshold),
                                                 number > threshold ? "1" : "0"}));

    const auto now = KroClockNow();
    std::optional<std::chrono::system_clock::time_point> &last = FOptions.State->LastLogLine;
    // The first run logs at once; later ones measure from the last logged line, not from the last
    // run.
    if (!last || now - *last >= LogLineInterval) {
        last = now;
        Log("Database Transaction Count:" + std::to_string(number) + "(" + Percentage(number, threshold) + "%)",
            ltNormal);
    }
}

} // namespace server
