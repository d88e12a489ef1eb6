#include "client/foundation/uClientServerCalls.h"
#include "client/foundation/uDischargeEvent.h"

#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace model;

namespace {

const TDateTime Start = EncodeDateTime(2026, 3, 14, 10, 0, 0, 0);

TDateTime At(int seconds)
{
    return Start + seconds * OneSecond;
}

void AddHeader(TDeviceInputDataHeaders &headers, int startSecond, const char *mode)
{
    TDeviceInputDataHeader *header = headers.Add();
    header->SetStartDate(At(startSecond));
    header->SetMode(mode);
    header->EndUpdate();
}

void AddSummary(TDeviceInputDataHeaders &headers, int startSecond, int lastingSeconds)
{
    auto *header = static_cast<TDischargeSummaryHeader *>(headers.Add(&TDischargeSummaryHeader::StaticClass()));
    header->SetStartDate(At(startSecond));
    header->SetMode(HeaderModeDischarge);
    header->SetStartTime(At(startSecond + 2));
    header->SetEndTime(At(startSecond + 2 + lastingSeconds));
    header->EndUpdate();
}

struct TEventSeen {
    int Second;
    std::string Strings;
    int Lasting;  // seconds
    bool operator==(const TEventSeen &) const = default;
};

void PrintTo(const TEventSeen &e, std::ostream *out)
{
    *out << e.Second << " s \"" << e.Strings << "\" " << e.Lasting << " s";
}

std::vector<TEventSeen> Seen(const TDischargeEvents &events)
{
    std::vector<TEventSeen> seen;
    for (const TDischargeEvent *event : events.Records())
        seen.push_back({static_cast<int>(std::lround((event->GetEventDate() - Start) * 86400.0)),
                        event->GetMBStringsNum(), static_cast<int>(std::lround(event->GetDuration().Value * 86400.0))});
    return seen;
}

// Only the headers of the mode asked for, compared exactly, and of those
// starting within 8 s of an earlier-listed one only that one; a summary's
// span is its duration.
TEST(DischargeEventMerge, AStringsHeadersGiveOneEventPerDischargeOfTheMode)
{
    TDeviceInputDataHeaders headers;
    AddHeader(headers, 0, "D");
    AddHeader(headers, 3, "C");
    AddHeader(headers, 30, "d");
    AddHeader(headers, 8, "D");     // 8 s after the first: the same one
    AddSummary(headers, 17, 3600);  // 9 s after that: another
    AddSummary(headers, 120, 600);
    AddHeader(headers, 125, "D");   // within 8 s of the summary listed before it
    TDischargeEvents events;
    AddDischargeEvents(headers, "D", "3", events);
    EXPECT_EQ(Seen(events), (std::vector<TEventSeen>{{0, "3", 0}, {17, "3", 3600}, {120, "3", 600}}));
}

// Events of strings that started within 8 s become one naming the strings
// in text order with the longer duration; 9 s apart they stay two; the list
// ends newest first.
TEST(DischargeEventMerge, CloseEventsOfSeveralStringsMergeNewestFirst)
{
    TDischargeEvents events;
    for (const auto &[second, strings, lasting] : std::vector<TEventSeen>{
             {1000, "2", 60}, {0, "2", 600}, {5, "1", 900}, {100, "1", 0}, {109, "2", 30}, {1003, "10", 10}}) {
        TDischargeEvent *event = events.Add();
        event->SetEventDate(At(second));
        event->SetMBStringsNum(strings);
        event->SetDuration(TDateTime(lasting * OneSecond));
        event->EndUpdate();
    }
    MergeDischargeEvents(events);
    EXPECT_EQ(Seen(events),
              (std::vector<TEventSeen>{{1000, "10,2", 60}, {109, "2", 30}, {100, "1", 0}, {0, "1,2", 900}}));

    // A third string's event joins the merged one.
    TDischargeEvent *third = events.Add();
    third->SetEventDate(At(-3));
    third->SetMBStringsNum("3");
    third->SetDuration(TDateTime(1000 * OneSecond));
    third->EndUpdate();
    MergeDischargeEvents(events);
    EXPECT_EQ(Seen(events).back(), (TEventSeen{0, "1,2,3", 1000}));
}

} // namespace
