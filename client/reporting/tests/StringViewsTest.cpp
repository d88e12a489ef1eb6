#include "client/reporting/tests/RequestViewWorld.h"

#include "KroShare/uKroClock.h"
#include "client/foundation/uCvFloatSpinEdit.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvSpinEdit.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/reporting/uOrrindaleView.h"
#include "client/reporting/uReportDateEdits.h"
#include "client/reporting/uTembrookView.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

using namespace kroshare;

// A second seeded system, "Yard", whose two strings both hold voltage data
// (over different spans) and ohmic data over one span; string 1 carries
// ohmic and block-voltage limits for the limit suggestion, string 2 none
// and no baseline.
namespace yard {
inline constexpr int Blocks = 2;
inline const TDateTime Voltage1First = EncodeDateTime(2024, 2, 10, 6, 0, 0, 0);
inline const TDateTime Voltage1Last = EncodeDateTime(2024, 3, 20, 6, 0, 0, 0);
inline const TDateTime Voltage2First = EncodeDateTime(2024, 1, 5, 6, 0, 0, 0);
inline const TDateTime Voltage2Last = EncodeDateTime(2024, 3, 10, 6, 0, 0, 0);
inline const TDateTime OhmicFirst = EncodeDateTime(2024, 1, 8, 7, 0, 0, 0);
inline const TDateTime OhmicLast = EncodeDateTime(2024, 2, 26, 7, 0, 0, 0);
inline constexpr float Baseline = 1200.0F;
inline constexpr float OhmicLow = 800.0F, OhmicHigh = 1500.0F;
inline constexpr float VoltageLow = 13.1F, VoltageHigh = 14.35F;
} // namespace yard

inline int SeedYard(const TScratchDatabase &database)
{
    using namespace yard;
    TReportDatabase db(database);
    const int site = Stored<TCvR3300>([](TCvR3300 &r3300) {
        r3300.SetSiteName("Yard");
        r3300.SetMonitorType(1);
    });
    const std::vector<TReportStringInputs> strings =
            db.AddStrings(site, {{.Number = 1, .Name = "Row One", .Monoblocks = Blocks},
                                 {.Number = 2, .Name = "Row Two", .Monoblocks = Blocks}});
    db.SetConnectionStrings(site);
    Stored<TSiteInfo>([&](TSiteInfo &info) { info.SetR3300ID(site); });
    db.SetSiteInstallationDate(site, EncodeDate(2023, 9, 1));
    std::vector<TReportSummarySeed> summaries;
    for (TDateTime day = Voltage1First; day <= Voltage1Last; day = day + 1.0)
        summaries.push_back({strings[0].StringInput, day, 26.5F, 27.5F, 27.0F});
    for (TDateTime day = Voltage2First; day <= Voltage2Last; day = day + 1.0)
        summaries.push_back({strings[1].StringInput, day, 26.5F, 27.5F, 27.0F});
    const std::vector<int> ohmic1 = db.AddOhmicInputs(site, 1, Blocks, Baseline);
    const std::vector<int> ohmic2 = db.AddOhmicInputs(site, 2, Blocks, -1000000.0F);
    for (const std::vector<int> *inputs : {&ohmic1, &ohmic2})
        for (const int input : *inputs)
            for (TDateTime day = OhmicFirst; day <= OhmicLast; day = day + 7.0)
                summaries.push_back({input, day, 1100.0F, 1300.0F, 1200.0F});
    db.AddSummaries(summaries);
    db.SetFloatLimits(TReportInputKind::Impedance, ohmic1[0], OhmicLow, OhmicHigh);
    db.SetFloatLimits(TReportInputKind::MonoblockVoltage, strings[0].BlockInputs[0], VoltageLow, VoltageHigh);
    return site;
}

// "Shed": one string with voltage data and no site record, so no
// installation date.
inline int SeedShed(const TScratchDatabase &database)
{
    TReportDatabase db(database);
    const int site = Stored<TCvR3300>([](TCvR3300 &r3300) {
        r3300.SetSiteName("Shed");
        r3300.SetMonitorType(1);
    });
    const TReportStringInputs string = db.AddStrings(site, {{.Number = 1, .Name = "Shed Row", .Monoblocks = 1}})[0];
    db.SetConnectionStrings(site);
    db.AddSummaries({{string.StringInput, EncodeDateTime(2024, 5, 1, 6, 0, 0, 0), 12.5F, 13.5F, 13.0F}});
    return site;
}

// The string history and ohmic value request views on the Plant and the
// Yard, the client's clock standing at a fixed moment.
class StringViews : public RequestViewWorld {
protected:
    static void SetUpTestSuite()
    {
        SetUpReportingWorld([](TR3300HandlerWorld &world) {
            FYard = SeedYard(world.Database());
            FShed = SeedShed(world.Database());
        });
    }
    void SetUp() override
    {
        RequestViewWorld::SetUp();
        Clock.Set(SystemFromUTCDateTime(TTimeZoneUtilities::LocalTimeToUTC(Moment)));
    }

    // Requests through the wizard; the item as the server holds it, read by
    // its key: the server lists a user's items by its own clock only.
    std::unique_ptr<TReportItem> RequestAt(TfrmNewReport &wizard)
    {
        wizard.UpdateCommands();
        EXPECT_TRUE(wizard.bnGenerate->isEnabled());
        QTest::mouseClick(wizard.bnGenerate, Qt::LeftButton);
        EXPECT_TRUE(Dialogs->Messages().empty());
        TReportItems items;
        const TReportItem *item = ServerCalls().GetReportItem(wizard.LastRequestedID(), items);
        if (!item)
            return nullptr;
        auto copy = TReportItem::Create();
        copy->Assign(*item);
        return copy;
    }
    TTembrookView &ShowTembrook(TfrmNewReport &wizard)
    {
        wizard.ReportAction(rtTembrook)->trigger();
        return static_cast<TTembrookView &>(*wizard.View(rtTembrook));
    }
    TOrrindaleView &ShowOrrindale(TfrmNewReport &wizard)
    {
        wizard.ReportAction(rtOrrindale)->trigger();
        return static_cast<TOrrindaleView &>(*wizard.View(rtOrrindale));
    }
    static std::vector<std::string> Entries(const QListWidget &list)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < list.count(); ++i)
            entries.push_back(list.item(i)->text().toStdString());
        return entries;
    }
    static std::vector<int> Checked(const QListWidget &list)
    {
        std::vector<int> numbers;
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->checkState() == Qt::Checked)
                numbers.push_back(list.item(i)->data(Qt::UserRole).toInt());
        return numbers;
    }
    // Ticks or clears an entry as the operator does, by its string number.
    static void Tick(QListWidget &list, int number, bool checked)
    {
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->data(Qt::UserRole).toInt() == number)
                list.item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    static void SetPeriod(TOrrindaleView &view, TDateTime from, TDateTime to)
    {
        SetDateEditValue(*view.dtFrom, from);
        SetDateEditValue(*view.dtTo, to);
    }

    // 10/07/2024 14:25:36, the time the file names and the total history
    // show.
    static inline const TDateTime Moment = EncodeDateTime(2024, 7, 10, 14, 25, 36, 0);
    static inline int FYard = 0;
    static inline int FShed = 0;
};

// Each view's request as the report program reads it: the parameter text
// byte-equal to its golden file, the file name, period, note and controller.
TEST_F(StringViews, RequestsCarryTheGoldenParameterTexts)
{
    ASSERT_EQ(FPlant.Site, 4) << "the golden files name the systems by these keys";
    ASSERT_EQ(FShed, 6);
    const TDateTime march1 = EncodeDate(2024, 3, 1);
    const TDateTime march31End = EncodeDateTime(2024, 3, 31, 23, 59, 59, 999);
    struct TCase {
        int Type;
        std::function<void(TReportForm &)> Choose;
        const char *Golden;
        std::string Filename;
        TDateTime Start;
        TDateTime End;
        int R3300ID;  // 0: the Plant
    };
    const TCase cases[] = {
        {rtTembrook,
         [&](TReportForm &form) {
             auto &view = static_cast<TTembrookView &>(form);
             view.cbTotalHistory->setChecked(false);
             Choose(view, "Plant");
             view.dsRange->SetFromDate(march1);
             view.dsRange->SetToDate(march31End);
             view.cbShowBlockDetails->setChecked(false);
             view.cbShowAlarms->setChecked(true);
             view.cbFilterDischarges->setChecked(true);
             view.seLimit1->SetValue(5);
             view.seLimit2->SetValue(-3);
             view.cbFormat->setCurrentText("CSV");
             view.cbTemperature->setCurrentText("Fahrenheit");
         },
         "Tembrook.ini", "String History - Plant - 1-2 - 01-03-2024 to 31-03-2024 - SH", march1, march31End, 0},
        {rtTembrook,
         [&](TReportForm &form) {
             auto &view = static_cast<TTembrookView &>(form);
             Choose(view, "Plant");
             Tick(*view.clbStrings, 1, false);
             view.cbTotalHistory->setChecked(true);
             view.cbShowBlockDetails->setChecked(true);
             view.cbShowAlarms->setChecked(false);
             view.cbFilterDischarges->setChecked(true);
             view.seLimit1->SetValue(0);
             view.seLimit2->SetValue(0);
             view.cbFormat->setCurrentText("PDF");
             view.cbTemperature->setCurrentText("Celsius");
         },
         "TembrookTotalHistory.ini", "String History - Plant - 2 - 01-06-2023 to 10-07-2024 - SH", plant::Installed,
         Moment, 0},
        // No site record: the history starts at the earliest date.
        {rtTembrook,
         [&](TReportForm &form) {
             auto &view = static_cast<TTembrookView &>(form);
             Search(view, "Shed");
             view.cbTotalHistory->setChecked(true);
             view.cbShowBlockDetails->setChecked(true);
             view.cbShowAlarms->setChecked(false);
             view.cbFilterDischarges->setChecked(true);
             view.seLimit1->SetValue(0);
             view.seLimit2->SetValue(0);
             view.cbFormat->setCurrentText("PDF");
             view.cbTemperature->setCurrentText("Celsius");
         },
         "TembrookNoSiteRecord.ini", "String History - Shed - 1 - 30-12-1899 to 10-07-2024 - SH", TDateTime(), Moment,
         FShed},
        {rtOrrindale,
         [&](TReportForm &form) {
             auto &view = static_cast<TOrrindaleView &>(form);
             Choose(view, "Plant");
             QTest::mouseClick(view.cbSelectAll, Qt::LeftButton);
             Tick(*view.clbStrings, 2, true);
             view.rbCustomLimits->click();
             view.feOhmicMin->SetValue(900);
             view.feOhmicMax->SetValue(1400);
             view.feVoltageMin->SetValue(12);
             view.feVoltageMax->SetValue(15);
             view.sePeriodChange->SetValue(25);
             view.seTotalChange->SetValue(60);
             view.cbShowMinMax->setChecked(true);
             view.cbShowOutside->setChecked(false);
             view.cbFormat->setCurrentText("CSV");
             view.cbTemperature->setCurrentText("Celsius");
         },
         "Orrindale.ini", "Ohmic Value - Plant - 01-03-2024 14.25.36 - I", march1,
         EncodeDateTime(2024, 4, 25, 23, 59, 59, 999), 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Golden);
        const auto wizard = Wizard();
        wizard->ReportAction(c.Type)->trigger();
        TReportForm &view = *wizard->View(c.Type);
        c.Choose(view);
        AddGoldenNote(view);
        // The Plant's string 2 holds no voltage data: the string history
        // view says so on each choice of it.
        Dialogs->Clear();
        const auto item = RequestAt(*wizard);
        ASSERT_TRUE(item);
        ExpectGoldenItem(*item, c.Type, c.Golden, c.Start, c.End, c.R3300ID == 0 ? FPlant.Site : c.R3300ID);
        EXPECT_EQ(item->GetFilename(), c.Filename);
    }
}

// The string entries carry the dates of their voltage data; a string
// without any is listed by number and named in the message, and the period
// falls back to the past 30 days; with data on every string the period is
// the data's days and nothing is said. The message shows once: at once when
// the view is shown, else when the wizard shows it.
TEST_F(StringViews, StringHistoryListsTheStringsWithTheirDates)
{
    TCvVeltoDateSelect pastMonth;
    pastMonth.Initialize(1);
    const std::string noVoltage = "No measurement available to report for string 2.\r\n";
    struct TCase {
        const char *System;
        bool Shown;  // whether the view is shown when the system is chosen
        std::vector<std::string> Entries;
        std::vector<std::string> Messages;
        TDateTime From, To;
    };
    const TCase cases[] = {
        {"Plant", true, {"Alpha Bank [01/01/2024 - 30/06/2024]", "String 2"}, {noVoltage}, pastMonth.FromDate(),
         pastMonth.ToDate()},
        {"Yard", true, {"Row One [10/02/2024 - 20/03/2024]", "Row Two [05/01/2024 - 10/03/2024]"}, {},
         EncodeDate(2024, 1, 5), EncodeDateTime(2024, 3, 20, 23, 59, 59, 999)},
        {"Plant", false, {"Alpha Bank [01/01/2024 - 30/06/2024]", "String 2"}, {noVoltage}, pastMonth.FromDate(),
         pastMonth.ToDate()},
        {"Yard", false, {"Row One [10/02/2024 - 20/03/2024]", "Row Two [05/01/2024 - 10/03/2024]"}, {},
         EncodeDate(2024, 1, 5), EncodeDateTime(2024, 3, 20, 23, 59, 59, 999)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.System) + (c.Shown ? " in the shown view" : " before the view is shown"));
        const auto wizard = Wizard();
        auto &view = static_cast<TTembrookView &>(*wizard->View(rtTembrook));
        if (c.Shown)
            ShowTembrook(*wizard);
        Dialogs->Clear();
        Choose(view, c.System);
        if (!c.Shown) {
            EXPECT_TRUE(Dialogs->Messages().empty());
            ShowTembrook(*wizard);
        }
        EXPECT_EQ(Dialogs->Messages(), c.Messages);
        EXPECT_EQ(Entries(*view.clbStrings), c.Entries);
        EXPECT_EQ(Checked(*view.clbStrings), (std::vector<int>{1, 2}));
        EXPECT_EQ(Values(view.ChosenStrings()), (std::vector<int>{1, 2}));
        EXPECT_TRUE(SameMoment(view.dsRange->FromDate(), c.From)) << view.dsRange->FromDate().Value;
        EXPECT_TRUE(SameMoment(view.dsRange->ToDate(), c.To)) << view.dsRange->ToDate().Value;
        EXPECT_TRUE(view.GetCanRunReport());
        // Back and the same view again: the message is not repeated.
        QTest::mouseClick(wizard->bnBack, Qt::LeftButton);
        ShowTembrook(*wizard);
        EXPECT_EQ(Dialogs->Messages(), c.Messages);
    }
}

// The chosen strings follow the check marks; no string checked, nothing to
// request. "Total history" hides the period; "Show alarms:" and with it
// "Filter out discharges:" only apply to a PDF.
TEST_F(StringViews, StringHistoryChoicesGateTheRequest)
{
    const auto wizard = Wizard();
    TTembrookView &view = ShowTembrook(*wizard);
    EXPECT_FALSE(view.GetCanRunReport());
    Choose(view, "Yard");
    Tick(*view.clbStrings, 1, false);
    EXPECT_EQ(Values(view.ChosenStrings()), std::vector<int>{2});
    EXPECT_TRUE(view.GetCanRunReport());
    Tick(*view.clbStrings, 2, false);
    EXPECT_TRUE(Values(view.ChosenStrings()).empty());
    EXPECT_FALSE(view.GetCanRunReport());
    wizard->UpdateCommands();
    EXPECT_FALSE(wizard->bnGenerate->isEnabled());
    Tick(*view.clbStrings, 2, true);
    Tick(*view.clbStrings, 1, true);
    EXPECT_EQ(Values(view.ChosenStrings()), (std::vector<int>{1, 2}));

    for (const bool total : {true, false}) {
        view.cbTotalHistory->setChecked(total);
        EXPECT_EQ(view.dsRange->isVisibleTo(&view), !total);
    }
    for (const char *format : {"CSV", "PDF"}) {
        view.cbFormat->setCurrentText(format);
        const bool pdf = std::string(format) == "PDF";
        EXPECT_EQ(view.cbShowAlarms->isEnabled(), pdf) << format;
        EXPECT_EQ(view.cbFilterDischarges->isEnabled(), pdf) << format;
    }
}

// The ohmic view lists the strings whose ohmic data cover the whole chosen
// span: at first the span every string covers; a narrower span lists only
// the strings covering it. "Select All" checks or clears every entry.
TEST_F(StringViews, OhmicViewListsTheStringsCoveringTheSpan)
{
    const auto wizard = Wizard();
    TOrrindaleView &view = ShowOrrindale(*wizard);
    EXPECT_FALSE(view.rbMonitorLimits->isEnabled());
    EXPECT_FALSE(view.rbCustomLimits->isEnabled());
    EXPECT_FALSE(view.GetCanRunReport());
    Choose(view, "Plant");
    // The seed's weekly readings end on 25/04 and 31/05.
    EXPECT_EQ(Entries(*view.lbAvailableData),
              (std::vector<std::string>{"Alpha Bank 01/02/2024 - 25/04/2024", "Beta Bank 01/03/2024 - 31/05/2024"}));
    EXPECT_FALSE(view.lbAvailableData->isEnabled());
    EXPECT_TRUE(SameMoment(DateEditValue(*view.dtFrom), EncodeDate(2024, 3, 1)));
    EXPECT_TRUE(SameMoment(DateEditValue(*view.dtTo), EncodeDateTime(2024, 4, 25, 23, 59, 59, 999)));
    EXPECT_EQ(Entries(*view.clbStrings), (std::vector<std::string>{"Alpha Bank", "Beta Bank"}));
    EXPECT_TRUE(view.rbMonitorLimits->isEnabled());
    EXPECT_TRUE(view.rbCustomLimits->isEnabled());
    EXPECT_TRUE(view.rbMonitorLimits->isChecked());

    struct TCase {
        TDateTime From, To;
        std::vector<int> Listed;
    };
    const TCase cases[] = {
        // String 1's data start at 07:00 of 01/02, string 2's end at 07:00
        // of 31/05: a day counts whole.
        {EncodeDate(2024, 2, 1), EncodeDateTime(2024, 2, 20, 23, 59, 59, 999), {1}},
        {EncodeDateTime(2024, 5, 2, 12, 0, 0, 0), EncodeDateTime(2024, 5, 31, 23, 59, 59, 999), {2}},
        {EncodeDate(2024, 3, 10), EncodeDate(2024, 4, 10), {1, 2}},
        {EncodeDate(2024, 4, 20), EncodeDate(2024, 5, 10), {2}},
        {EncodeDate(2024, 2, 20), EncodeDate(2024, 5, 10), {}},
        {EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 20), {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(DisplayDate(c.From) + " to " + DisplayDate(c.To));
        SetPeriod(view, c.From, c.To);
        std::vector<int> listed;
        for (int i = 0; i < view.clbStrings->count(); ++i)
            listed.push_back(view.clbStrings->item(i)->data(Qt::UserRole).toInt());
        EXPECT_EQ(listed, c.Listed);
        EXPECT_EQ(Checked(*view.clbStrings), c.Listed);
        EXPECT_EQ(Values(view.ChosenStrings()), c.Listed);
        EXPECT_TRUE(view.cbSelectAll->isChecked());
        EXPECT_EQ(view.GetCanRunReport(), !c.Listed.empty());
    }

    SetPeriod(view, EncodeDate(2024, 3, 10), EncodeDate(2024, 4, 10));
    QTest::mouseClick(view.cbSelectAll, Qt::LeftButton);
    EXPECT_FALSE(view.cbSelectAll->isChecked());
    EXPECT_TRUE(Checked(*view.clbStrings).empty());
    EXPECT_FALSE(view.GetCanRunReport());
    Tick(*view.clbStrings, 2, true);
    EXPECT_EQ(Values(view.ChosenStrings()), std::vector<int>{2});
    EXPECT_TRUE(view.GetCanRunReport());
    QTest::mouseClick(view.cbSelectAll, Qt::LeftButton);
    EXPECT_EQ(Checked(*view.clbStrings), (std::vector<int>{1, 2}));
    EXPECT_EQ(Values(view.ChosenStrings()), (std::vector<int>{1, 2}));

    // Back to "Select System...": the Plant's strings are no longer offered.
    Choose(view, "Select System...");
    EXPECT_TRUE(Entries(*view.clbStrings).empty());
    EXPECT_TRUE(Entries(*view.lbAvailableData).empty());
    EXPECT_FALSE(view.GetCanRunReport());
}

// Custom limits are suggested from the first chosen string: each field's
// upper bound ten times the suggested value cut to an integer, 10000 where
// the suggestion is no value; without a chosen string nothing is suggested.
// The panel shows with custom limits only.
TEST_F(StringViews, OhmicViewSuggestsCustomLimits)
{
    const auto wizard = Wizard();
    TOrrindaleView &view = ShowOrrindale(*wizard);
    Choose(view, "Yard");
    ASSERT_EQ(Checked(*view.clbStrings), (std::vector<int>{1, 2}));
    EXPECT_FALSE(view.pnCustomLimits->isVisibleTo(&view));
    EXPECT_EQ(view.gbLimits->height(), 90);

    struct TField {
        const char *Name;
        std::function<double()> Value;
        std::function<double()> Bound;
    };
    const TField fields[] = {
        {"baseline", [&] { return view.seBaseline->Value(); }, [&] { return view.seBaseline->MaxValue(); }},
        {"ohmic min", [&] { return view.feOhmicMin->Value(); }, [&] { return view.feOhmicMin->MaxValue(); }},
        {"ohmic max", [&] { return view.feOhmicMax->Value(); }, [&] { return view.feOhmicMax->MaxValue(); }},
        {"voltage min", [&] { return view.feVoltageMin->Value(); }, [&] { return view.feVoltageMin->MaxValue(); }},
        {"voltage max", [&] { return view.feVoltageMax->Value(); }, [&] { return view.feVoltageMax->MaxValue(); }},
    };
    struct TCase {
        std::vector<int> Chosen;
        // By field: the value shown (without decimals) and the bound.
        std::vector<std::pair<double, double>> Expected;
    };
    const TCase cases[] = {
        {{1, 2}, {{1200, 12000}, {800, 8000}, {1500, 15000}, {13, 131}, {14, 143}}},
        {{2}, {{0, 10000}, {0, 10000}, {0, 10000}, {0, 10000}, {0, 10000}}},
        {{1}, {{1200, 12000}, {800, 8000}, {1500, 15000}, {13, 131}, {14, 143}}},
        // None chosen: the last suggestion stays.
        {{}, {{1200, 12000}, {800, 8000}, {1500, 15000}, {13, 131}, {14, 143}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE("chosen " + std::to_string(c.Chosen.size()));
        view.rbMonitorLimits->click();
        for (const int n : {1, 2})
            Tick(*view.clbStrings, n, std::ranges::find(c.Chosen, n) != c.Chosen.end());
        ASSERT_EQ(Values(view.ChosenStrings()), c.Chosen);
        view.rbCustomLimits->click();
        EXPECT_TRUE(view.pnCustomLimits->isVisibleTo(&view));
        EXPECT_EQ(view.gbLimits->height(), 220);
        for (std::size_t f = 0; f < std::size(fields); ++f) {
            EXPECT_EQ(fields[f].Value(), c.Expected[f].first) << fields[f].Name;
            EXPECT_EQ(fields[f].Bound(), c.Expected[f].second) << fields[f].Name;
        }
    }
    view.rbMonitorLimits->click();
    EXPECT_FALSE(view.pnCustomLimits->isVisibleTo(&view));
    EXPECT_EQ(view.gbLimits->height(), 90);
}

// Both views with the Plant chosen, the ohmic view with its custom limits:
// every control of the limits group lies inside it at its fixed height.
TEST_F(StringViews, ViewsShowTheirControls)
{
    const auto wizard = Wizard();
    TTembrookView &history = ShowTembrook(*wizard);
    Choose(history, "Plant");
    history.dsRange->SetFromDate(EncodeDate(2024, 1, 1));
    history.dsRange->SetToDate(EncodeDate(2024, 6, 30));
    wizard->UpdateCommands();
    QApplication::processEvents();
    SaveWindowShot(*wizard, "NewReportStringHistory");

    TOrrindaleView &ohmic = ShowOrrindale(*wizard);
    Choose(ohmic, "Yard");
    ohmic.rbCustomLimits->click();
    wizard->UpdateCommands();
    QApplication::processEvents();
    for (QWidget *control : ohmic.gbLimits->findChildren<QWidget *>()) {
        if (!control->isVisibleTo(ohmic.gbLimits))
            continue;
        const QRect inLimits(control->mapTo(ohmic.gbLimits, QPoint(0, 0)), control->size());
        EXPECT_TRUE(ohmic.gbLimits->rect().contains(inLimits)) << control->objectName().toStdString();
    }
    SaveWindowShot(*wizard, "NewReportOhmicValue");
    ohmic.sbBody->verticalScrollBar()->setValue(ohmic.sbBody->verticalScrollBar()->maximum());
    QApplication::processEvents();
    SaveWindowShot(*wizard, "NewReportOhmicValueScrolled");
}

// The remembered choices come back in a fresh wizard, a restored "Total
// history" hiding the period as its click would; "Show Min/Max" is not
// remembered.
TEST_F(StringViews, RememberedChoicesSurviveAFreshWizard)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "set" : "cleared");
        const int number = on ? 7 : 0;
        {
            const auto wizard = Wizard();
            TTembrookView &history = ShowTembrook(*wizard);
            Choose(history, "Yard");
            history.cbTotalHistory->setChecked(on);
            for (QCheckBox *box : {history.cbShowBlockDetails, history.cbFilterDischarges, history.cbShowAlarms})
                box->setChecked(!on);
            history.seLimit1->SetValue(number);
            history.seLimit2->SetValue(-number);
            ASSERT_TRUE(RequestAt(*wizard));
        }
        {
            const auto wizard = Wizard();
            wizard->cbKeepOpen->setChecked(true);
            TOrrindaleView &ohmic = ShowOrrindale(*wizard);
            Choose(ohmic, "Yard");
            ohmic.rbCustomLimits->click();
            ohmic.sePeriodChange->SetValue(number + 1);
            ohmic.seTotalChange->SetValue(number + 2);
            ohmic.cbShowOutside->setChecked(on);
            ohmic.cbShowMinMax->setChecked(true);
            ohmic.seBaseline->SetValue(number + 3);
            ohmic.feOhmicMin->SetValue(number + 4);
            ohmic.feOhmicMax->SetValue(number + 5);
            ohmic.feVoltageMin->SetValue(number + 6);
            ohmic.feVoltageMax->SetValue(number + 7);
            ASSERT_TRUE(RequestAt(*wizard));
        }
        const auto wizard = Wizard();
        auto &history = static_cast<TTembrookView &>(*wizard->View(rtTembrook));
        EXPECT_EQ(history.cbTotalHistory->isChecked(), on);
        EXPECT_EQ(history.dsRange->isVisibleTo(&history), !on);
        for (QCheckBox *box : {history.cbShowBlockDetails, history.cbFilterDischarges, history.cbShowAlarms})
            EXPECT_EQ(box->isChecked(), !on) << box->objectName().toStdString();
        EXPECT_EQ(history.seLimit1->Value(), number);
        EXPECT_EQ(history.seLimit2->Value(), -number);
        auto &ohmic = static_cast<TOrrindaleView &>(*wizard->View(rtOrrindale));
        EXPECT_EQ(ohmic.sePeriodChange->Value(), number + 1);
        EXPECT_EQ(ohmic.seTotalChange->Value(), number + 2);
        EXPECT_EQ(ohmic.cbShowOutside->isChecked(), on);
        EXPECT_FALSE(ohmic.cbShowMinMax->isChecked());
        EXPECT_EQ(ohmic.seBaseline->Value(), number + 3);
        EXPECT_EQ(ohmic.feOhmicMin->Value(), number + 4);
        EXPECT_EQ(ohmic.feOhmicMax->Value(), number + 5);
        EXPECT_EQ(ohmic.feVoltageMin->Value(), number + 6);
        EXPECT_EQ(ohmic.feVoltageMax->Value(), number + 7);
    }
}
