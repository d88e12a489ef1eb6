/*
 * Checks traces and the lists that hold them: numbering, the notices a list sends, copying of data
 * and inputs handed in, refreshing without a queue, and the pen colour. A list's Add makes a
 * trace, and the tests then change it through its setters. TListNotices subscribes to the list
 * through TNotifier and notes the list's Count at each notice, so a test sees both how often the
 * list was told and whether the trace was in it at that moment. Made builds finished model records
 * to feed the setters. Trace numbers come from one count for the whole process, so the numbering
 * test needs a process that has made no trace yet.
 */
#include "client/foundation/uClientClasses.h"
#include "client/reporting/uGraphDetailRef.h"

#include "client/foundation/uNotifier.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace model;

namespace {

// Counts the notices about one list while it lives, noting how many traces
// the list held at each.
class TListNotices {
public:
    explicit TListNotices(TGraphDetailRefs &list) : FList(list)
    {
        // The subscription is keyed by the list's address, this object and the method. The
        // destructor passes the same three, so no notice can reach this object after its life has
        // ended.
        TNotifier::AddListener(&FList, this, TNotificationEvent::Of<&TListNotices::Heard>(this));
    }
    ~TListNotices() { TNotifier::RemListener(&FList, this, TNotificationEvent::Of<&TListNotices::Heard>(this)); }

    int Count() const { return static_cast<int>(FCounts.size()); }
    const std::vector<int> &CountsHeld() const { return FCounts; }

private:
    void Heard(TObject *broadcaster, const std::string &message, TItem *data)
    {
        // The notice is expected bare: the list itself as sender, no text and no item. A listener
        // therefore cannot learn from it which trace changed.
        EXPECT_EQ(broadcaster, &FList);
        EXPECT_EQ(message, "");
        EXPECT_EQ(data, nullptr);
        // Count is read while the notice is being delivered, so it tells whether the change has
        // already happened. Removing one of three traces must record 2, not 3.
        FCounts.push_back(FList.Count());
    }

    TGraphDetailRefs &FList;
    std::vector<int> FCounts;
};

// Creates a record, lets fill set its fields and then closes the update bracket with EndUpdate, so
// the caller gets a finished record that it owns. The fields have to be set before the bracket
// closes.
template <typename TRecord>
std::unique_ptr<TRecord> Made(const std::function<void(TRecord &)> &fill = {})
{
    std::unique_ptr<TRecord> record = TRecord::Create();
    // The default argument is an empty std::function, and calling that would throw, so without a
    // fill the record keeps its default fields.
    if (fill)
        fill(*record);
    record->EndUpdate();
    return record;
}

} // namespace

// This runs in a process of its own: its first trace is the process's
// first, and a trace of another list takes the next number.
TEST(GraphDetailRef, NumbersCountAcrossEveryListOfTheProcessFromOne)
{
    TGraphDetailRefs first;
    TGraphDetailRefs second;
    // The adds alternate between the two lists on purpose. With a count for each list the numbers
    // would be 1, 1, 2; the shared count gives 1, 2, 3.
    TGraphDetailRef *one = first.Add();
    TGraphDetailRef *two = second.Add();
    TGraphDetailRef *three = first.Add();
    EXPECT_EQ(one->GetGraphDetailRefID(), 1);
    EXPECT_EQ(two->GetGraphDetailRefID(), 2);
    EXPECT_EQ(three->GetGraphDetailRefID(), 3);
    EXPECT_EQ(one->GetPrimaryKey(), 1);
    EXPECT_FALSE(one->Updating()) << "Add closes the creation bracket";
    EXPECT_EQ(first.Count(), 2);
    // Number and position are separate things: the trace numbered 3 sits at index 1 of its own
    // list.
    EXPECT_EQ(first.GetItem(1), three);
    EXPECT_EQ(second.GetItem(0), two);
}

TEST(GraphDetailRef, ANewTraceHoldsEmptyDataAndNoQueue)
{
    // Done ahead of the lookups by tag and by name below, which search the registered classes.
    RegisterClientClasses();
    // Only problems that mention this class's tag count here; trouble with another class is not
    // this test's concern.
    for (const std::string &problem : ItemRegistrationProblems())
        EXPECT_EQ(problem.find("GDR"), std::string::npos) << problem;
    EXPECT_EQ(ItemClassByTagName("GDR"), &TGraphDetailRef::StaticClass());
    EXPECT_EQ(ItemClassByName("TGraphDetailRef"), &TGraphDetailRef::StaticClass());
    EXPECT_EQ(TGraphDetailRef::StaticClass().PrimaryField(), "GraphDetailRefID");
    EXPECT_EQ(TGraphDetailRef::StaticClass().ObjectVersion(), 0);

    TGraphDetailRefs list;
    // Held as const, so the checks below can use only the reading side of the trace and cannot
    // alter what they look at.
    const TGraphDetailRef &trace = *list.Add();
    EXPECT_EQ(trace.Series(), nullptr);
    EXPECT_EQ(trace.JobQueue(), nullptr);
    EXPECT_FALSE(trace.CanAutoUpdate());
    EXPECT_FALSE(trace.AutoUpdate());
    EXPECT_FALSE(trace.DataChanged());
    EXPECT_EQ(trace.DataDetails().Count(), 0);
    EXPECT_EQ(trace.DataSummaries().Count(), 0);
    EXPECT_EQ(trace.DataHeader().GetDeviceInputDataHeaderID(), 0);
    ASSERT_NE(trace.DeviceInput(), nullptr);
    EXPECT_EQ(trace.DeviceInput()->ItemClass(), &TDeviceInput::StaticClass()) << "a plain input";
    EXPECT_EQ(trace.DeviceInputHeaderID(), 0);
    EXPECT_EQ(trace.DeviceInputID(), 0);
    EXPECT_EQ(trace.R3300ID(), 0);
    EXPECT_EQ(trace.Max(), 0.0F);
    EXPECT_EQ(trace.Min(), 0.0F);
    EXPECT_EQ(trace.MeasurementType(), "");
    EXPECT_EQ(trace.DataType(), "");
    EXPECT_EQ(trace.DataSourceDescription(), "");
    EXPECT_EQ(trace.GetDisplayName(), "");
}

// Only the data setters tell the list, once each; the header and the
// descriptive fields do not. Each notice finds the trace in its list.
TEST(GraphDetailRef, OnlyTheDataSettersNotifyTheListOnceEach)
{
    TDeviceInputDataDetails details;
    for (int i = 0; i < 3; ++i) {
        TDeviceInputDataDetail *detail = details.Add();
        // The values become 52, 53 and 54, so the copied detail at index 2 must later read 54.
        detail->SetValue(52.0F + static_cast<float>(i));
        detail->EndUpdate();
    }
    TDeviceInputSummarys summaries;
    summaries.Add()->EndUpdate();
    const std::unique_ptr<TDeviceInputDataHeader> header = Made<TDeviceInputDataHeader>(
        [](TDeviceInputDataHeader &h) { h.SetDeviceInputDataHeaderID(41); h.SetMode(HeaderModeChargeFull); });

    // One setter, or one group of setters, with the number of notices it must cause and the
    // DataChanged flag it must leave on a new trace.
    struct TCase {
        const char *Name;
        std::function<void(TGraphDetailRef &)> Set;
        int Notices;
        bool Changed;
    };
    // A new trace already has DataChanged false, yet SetDataChanged(false) must still give one
    // notice: the notice follows the call, not a difference in value. The two data setters raise
    // the flag as well, while the header and the plain setters leave it alone.
    const TCase cases[] = {
        {"SetDataHeader", [&](TGraphDetailRef &t) { t.SetDataHeader(*header); }, 0, false},
        {"SetDataDetails", [&](TGraphDetailRef &t) { t.SetDataDetails(details); }, 1, true},
        {"SetDataSummaries", [&](TGraphDetailRef &t) { t.SetDataSummaries(summaries); }, 1, true},
        {"SetDataChanged(false)", [](TGraphDetailRef &t) { t.SetDataChanged(false); }, 1, false},
        {"the plain setters",
         [](TGraphDetailRef &t) {
             t.SetID(99);
             t.SetDeviceInputHeaderID(41);
             t.SetDeviceInputID(7);
             t.SetStartDate(TDateTime(45000.25));
             t.SetEndDate(TDateTime(45000.5));
             t.SetMeasurementType("String 1 Voltage");
             t.SetDataType("Discharge");
             t.SetDataSourceDescription("Database");
             t.SetR3300ID(3);
             t.SetMin(1.5F);
             t.SetMax(2.5F);
             t.SetDeviceInput(nullptr);
         },
         0, false},
    };
    for (const TCase &c : cases) {
        // A new list and trace for each case, because a flag raised by one setter would otherwise
        // still be up in the next case.
        TGraphDetailRefs list;
        TGraphDetailRef &trace = *list.Add();
        // Listening starts after Add, so whatever adding the trace causes is not counted against
        // the setter.
        const TListNotices notices(list);
        c.Set(trace);
        EXPECT_EQ(notices.Count(), c.Notices) << c.Name;
        EXPECT_EQ(trace.DataChanged(), c.Changed) << c.Name;
        for (const int held : notices.CountsHeld())
            EXPECT_EQ(held, 1) << c.Name;
    }

    TGraphDetailRefs list;
    TGraphDetailRef &trace = *list.Add();
    trace.SetDataHeader(*header);
    trace.SetDataDetails(details);
    trace.SetDataSummaries(summaries);
    EXPECT_EQ(trace.DataHeader().GetDeviceInputDataHeaderID(), 41);
    EXPECT_EQ(trace.DataHeader().GetMode(), HeaderModeChargeFull);
    ASSERT_EQ(trace.DataDetails().Count(), 3);
    EXPECT_NE(trace.DataDetails().GetItem(0), details.GetItem(0)) << "the trace's own copies";
    EXPECT_EQ(trace.DataDetails().GetItem(2)->GetValue(), 54.0F);
    EXPECT_EQ(trace.DataSummaries().Count(), 1);
    // The trace held three details, so a count of 0 shows that an empty list is taken as new data
    // and not ignored. The argument is a temporary that is gone after this statement, which the
    // trace's own copies allow.
    trace.SetDataDetails(TDeviceInputDataDetails{});
    EXPECT_EQ(trace.DataDetails().Count(), 0) << "replaced, not added to";
}

// A freed trace tells the list it belonged to once, when it no longer
// holds it; so does each trace when the list goes.
TEST(GraphDetailRef, AFreedTraceNotifiesItsListOnceItHasLeftIt)
{
    auto list = std::make_unique<TGraphDetailRefs>();
    TGraphDetailRef *first = list->Add();
    list->Add();
    list->Add();
    {
        // Each listener lives in a block of its own, so its counts start empty and the previous
        // one no longer hears anything.
        const TListNotices notices(*list);
        list->Remove(first);
        EXPECT_EQ(notices.CountsHeld(), std::vector<int>{2});
    }
    {
        const TListNotices notices(*list);
        list->Clear();
        // Two traces are left at this point. Counts of 1 and then 0 mean that Clear takes them out
        // one at a time and tells after each, rather than once at the end.
        EXPECT_EQ(notices.CountsHeld(), (std::vector<int>{1, 0}));
    }
    list->Add();
    list->Add();
    // The listener only keys on the list's address, so it may outlast it.
    const TListNotices notices(*list);
    // From here on FList refers to a destroyed list. Only the recorded counts may be read; calling
    // Count on the list would be invalid, and the destructor uses nothing but the address.
    list.reset();
    EXPECT_EQ(notices.CountsHeld(), (std::vector<int>{1, 0})) << "the list is whole while its traces go";
}

// The trace's input is a copy of the given input's own kind.
TEST(GraphDetailRef, SetDeviceInputKeepsTheInputsOwnClass)
{
    struct TCase {
        const char *Name;
        TItemClass Kind;
    };
    const TCase cases[] = {
        {"ohmic", &TDeviceInputImpedance::StaticClass()},
        {"string voltage", &TDeviceInputStringVoltage::StaticClass()},
        {"plain", &TDeviceInput::StaticClass()},
    };
    for (const TCase &c : cases) {
        // The record is made through its class object, so one loop serves all three kinds. The
        // cast below holds because each of them is a TDeviceInput.
        std::unique_ptr<TItem> record = c.Kind->Create();
        auto &input = static_cast<TDeviceInput &>(*record);
        input.SetDeviceInputID(17);
        input.SetDeviceName("Block 3");
        input.SetDchgLimitLow(1.8F);
        record->EndUpdate();

        TGraphDetailRefs list;
        TGraphDetailRef &trace = *list.Add();
        trace.SetDeviceInput(&input);
        ASSERT_NE(trace.DeviceInput(), nullptr) << c.Name;
        // A new trace starts with a plain input, so the first two cases prove that the held object
        // is replaced by one of the given class and not just filled with the given fields.
        EXPECT_EQ(trace.DeviceInput()->ItemClass(), c.Kind) << c.Name;
        EXPECT_NE(trace.DeviceInput(), &input) << c.Name;
        EXPECT_EQ(trace.DeviceInput()->GetDeviceInputID(), 17) << c.Name;
        EXPECT_EQ(trace.DeviceInput()->GetDeviceName(), "Block 3") << c.Name;
        EXPECT_EQ(trace.DeviceInput()->GetDchgLimitLow(), 1.8F) << c.Name;
        // Null is a valid argument and leaves the trace without an input, not with a new plain
        // one. Code that reads DeviceInput has to allow for null afterwards.
        trace.SetDeviceInput(nullptr);
        EXPECT_EQ(trace.DeviceInput(), nullptr) << c.Name;
    }
}

// Without a queue, Start neither switches the refresh on nor arms the
// timer; an empty list has no real-time plot.
TEST(GraphDetailRef, WithoutAQueueStartDoesNothing)
{
    TGraphDetailRefs list;
    EXPECT_FALSE(list.HasRealtimePlots());
    TGraphDetailRef &trace = *list.Add();
    trace.Start();
    EXPECT_FALSE(trace.AutoUpdate());
    EXPECT_FALSE(trace.CanAutoUpdate());
    // The same rule reached through the list: starting the collectors must not switch on a trace
    // that has no queue.
    list.StartDataCollectors();
    EXPECT_FALSE(trace.AutoUpdate());
    trace.SetJobQueue(nullptr);
    EXPECT_EQ(trace.JobQueue(), nullptr);
    EXPECT_FALSE(list.HasRealtimePlots());
}

// The colour is the series' own, the rest of its pen kept.
TEST(GraphDetailRef, TheColourIsTheSeriesPenColour)
{
    // Declared before the list, so it is destroyed after it: the plot owns the graph, and the
    // trace merely points to it.
    QCustomPlot plot;
    QCPGraph *series = plot.addGraph();
    // A width of 3 differs from a default pen's, so a SetColor that built a fresh pen from the
    // colour alone would be caught by the width check.
    series->setPen(QPen(QColor(10, 20, 30), 3));
    TGraphDetailRefs list;
    TGraphDetailRef &trace = *list.Add();
    trace.SetSeries(series);
    EXPECT_EQ(trace.Series(), series);
    EXPECT_EQ(trace.GetColor(), QColor(10, 20, 30));
    trace.SetColor(QColor(200, 100, 50));
    EXPECT_EQ(series->pen().color(), QColor(200, 100, 50));
    EXPECT_EQ(series->pen().width(), 3);
    EXPECT_EQ(trace.GetColor(), QColor(200, 100, 50));

    trace.SetMeasurementType("Block 3 Voltage");
    EXPECT_EQ(trace.GetDisplayName(), "Block 3 Voltage");
}
