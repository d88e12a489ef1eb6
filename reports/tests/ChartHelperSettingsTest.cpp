/*
 * Checks the chart settings records: their defaults, what Assign carries within and across
 * classes, what Clear resets, and that lists are copied, not shared. The Assign tests walk a
 * class's own field table instead of naming setters: ChangeField alters one field, FieldsAssigned
 * compares the copy with one from an unchanged source, and the names collected must equal a
 * written-out set. A field newly added to a class and copied by Assign therefore fails the test
 * until its name joins the expected set.
 */
#include "reports/uChartHelperSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace reports;

namespace {

// Returns a record that has had its EndUpdate call, so tests can go straight on to setters,
// getters and Assign. The same call follows every list Add in these tests.
template <typename T>
std::unique_ptr<T> Make()
{
    auto record = T::Create();
    record->EndUpdate();
    return record;
}

// Gives the named field of a record a value unlike the one a new record has.
void ChangeField(TItem &record, const TItemField &field)
{
    // A list field has no single value to replace, so one entry is added. That changes the count,
    // which is what FieldEquals compares for lists.
    if (field.IsList()) {
        TItems &list = *field.List(record);
        list.Add()->EndUpdate();
        return;
    }
    // The new value is derived from the current one, so it differs whatever the default is. A
    // black colour, 0, becomes 0x010203, which has a different amount in each of the three
    // channels.
    const TVariant now = field.Get(record);
    // The last branch matters: without it a field of a new type would stay unchanged and look as
    // if Assign had skipped it. FAIL returns from the function, which is why ChangeField returns
    // void.
    if (field.TypeName == "Boolean")
        record.SetFieldByName(field.Name, TVariant(!now.AsBoolean()));
    else if (field.TypeName == "Integer" || field.TypeName == "TColor")
        record.SetFieldByName(field.Name, TVariant(now.AsInteger() + 0x010203));
    else if (field.TypeName == "Double")
        record.SetFieldByName(field.Name, TVariant(now.AsDouble() + 2.5));
    else if (field.TypeName == "string")
        record.SetFieldByName(field.Name, TVariant(now.AsString() + "changed"));
    else
        FAIL() << field.Name << " has a type the test does not know: " << field.TypeName;
}

// Compares one field of two records of the same class. Lists count as equal when their lengths
// match, which is enough to notice the entry ChangeField adds but says nothing about the entries
// themselves.
bool FieldEquals(const TItem &a, const TItem &b, const TItemField &field)
{
    // The casts are needed because List takes a record that is not const; the lists are merely
    // counted here.
    if (field.IsList())
        return field.List(const_cast<TItem &>(a))->Count() == field.List(const_cast<TItem &>(b))->Count();
    // Text form gives one comparison for every type that is not a list.
    return field.Get(a).AsString() == field.Get(b).AsString();
}

// The names of the fields that Assign carries from a record of class
// TSource to a record of class TDest, found one field at a time.
template <typename TSource, typename TDest>
std::set<std::string> FieldsAssigned()
{
    std::set<std::string> copied;
    for (const TItemField &field : TSource::StaticClass().Fields()) {
        // A new source for each round keeps the changes apart, so any difference found belongs to
        // this one field.
        auto source = Make<TSource>();
        ChangeField(*source, field);
        auto dest = Make<TDest>();
        dest->Assign(*source);
        // The same copy from an unchanged source: what differs is what the
        // changed field carried.
        auto plain = Make<TDest>();
        plain->Assign(*Make<TSource>());
        // FindField gives null when the destination class lacks the field, as with BarColorFail in
        // a base record; such a field is not counted as copied.
        const TItemField *target = TDest::StaticClass().FindField(field.Name);
        if (target && !FieldEquals(*dest, *plain, *target))
            copied.insert(field.Name);
        // Catches crossed assignments: if changing LeftAxisMin altered LeftAxisMax in the copy,
        // the failure would name both fields.
        for (const TItemField &other : TDest::StaticClass().Fields()) {
            if (other.Name != field.Name) {
                EXPECT_TRUE(FieldEquals(*dest, *plain, other)) << field.Name << " moved " << other.Name;
            }
        }
    }
    return copied;
}

// Being absent here is a statement too: the set is compared for equality, so a base field that
// Assign starts to carry without being listed, WarningLineWidth for example, makes the test fail.
const std::set<std::string> BaseCopied = {
    "View3D",       "LimitLineWidth",     "LimitLineColor", "TitleVisible",  "AutoScale",
    "LeftAxisMax",  "LeftAxisIncrement",  "LeftAxisMin",    "RightAxisMax",  "RightAxisIncrement",
    "RightAxisMin", "Title",              "LegendPosition", "LimitIsUnknown",
};

// Takes the first set by value, so BaseCopied itself stays as it is while the copy grows.
std::set<std::string> Joined(std::set<std::string> a, const std::set<std::string> &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

TEST(ChartHelperSettings, NewSettingsHaveTheirDefaults)
{
    const auto base = Make<TChartHelperSettings>();
    EXPECT_FALSE(base->GetView3D());
    EXPECT_EQ(base->GetLimitLineWidth(), 1);
    EXPECT_EQ(base->GetLimitLineColor(), QColor(Qt::black));
    EXPECT_EQ(base->GetWarningLineWidth(), 0);
    EXPECT_EQ(base->GetWarningLineColor(), QColor(Qt::black));
    EXPECT_FALSE(base->GetTitleVisible());
    EXPECT_FALSE(base->GetAutoScale());
    EXPECT_EQ(base->GetLeftAxisMax(), 0);
    EXPECT_EQ(base->GetRightAxisIncrement(), 0);
    EXPECT_EQ(base->GetTitle(), "");
    EXPECT_EQ(base->GetLegendPosition(), laBottom);
    EXPECT_FALSE(base->GetAutoScaleBottomAxis());
    EXPECT_FALSE(base->GetLimitIsUnknown());

    // Derived classes replace some base defaults: AutoScaleBottomAxis is false in a base record
    // but true here, and AutoScale is true in a line record.
    const auto bar = Make<TBarChartHelperSettings>();
    EXPECT_TRUE(bar->GetAutoScaleBottomAxis());
    EXPECT_EQ(bar->GetLimitLineWidth(), 1);
    EXPECT_EQ(bar->GetBarColorFail(), QColor(255, 0, 0));
    EXPECT_EQ(bar->GetBarColorNormal(), QColor(0, 204, 0));
    EXPECT_EQ(bar->GetBarColorNoLimits(), QColor(0, 0, 255));
    EXPECT_EQ(bar->GetBar2ColorNormal(), QColor(Qt::black));
    EXPECT_TRUE(bar->GetBottomAxisGrouping());
    EXPECT_TRUE(bar->GetShowLimits());
    EXPECT_FALSE(bar->GetSort());
    EXPECT_FALSE(bar->GetHoveringEnabled());
    EXPECT_FALSE(bar->GetLowLimit());
    EXPECT_EQ(bar->GetBarGrouping(), 0);
    EXPECT_EQ(bar->GetXLabelField(), "");

    const auto line = Make<TLineChartHelperSettings>();
    EXPECT_TRUE(line->GetAutoScale());
    EXPECT_FALSE(line->GetAutoScaleBottomAxis());
    EXPECT_EQ(line->GetList().Count(), 0);
    EXPECT_EQ(line->GetHighLimitTitle(), "High Limit");
    EXPECT_EQ(line->GetLowLimitTitle(), "Low Limit");
    EXPECT_EQ(line->GetHighWarningTitle(), "");
    EXPECT_EQ(line->GetHighLimit(), 0);
    EXPECT_FALSE(line->GetRelativeTime());

    const auto setup = Make<TSeriesSetup>();
    EXPECT_EQ(setup->GetTitle(), "");
    EXPECT_EQ(setup->GetColor(), QColor(Qt::black));
    EXPECT_EQ(setup->GetData().Count(), 0);
    EXPECT_EQ(setup->GetDataStartPos(), 0);
    EXPECT_EQ(setup->GetDataEndPos(), 0);
    EXPECT_TRUE(setup->GetUseLeftAxis());
}

TEST(ChartHelperSettings, AssignCopiesExactlyTheListedFields)
{
    // The extra parentheses keep the macro from reading the comma between the template arguments
    // as one of its own.
    EXPECT_EQ((FieldsAssigned<TChartHelperSettings, TChartHelperSettings>()), BaseCopied);

    const std::set<std::string> barCopied = Joined(
        BaseCopied, {"BarColorFail", "BarColorNormal", "BarColorNoLimits", "Bar2ColorNormal", "XValueField",
                     "YValueField", "BarLegendTitle", "LowLimitField", "HighLimitField", "LowLimit", "HighLimit",
                     "LegendVisible", "Bar2LegendTitle", "YValueField2", "XValueField2", "BottomAxisGrouping",
                     "InvertLowLimitValue", "HoveringEnabled", "Sort", "ShowLimits", "XLabelField"});
    EXPECT_EQ((FieldsAssigned<TBarChartHelperSettings, TBarChartHelperSettings>()), barCopied);

    const std::set<std::string> lineCopied =
        Joined(BaseCopied, {"List", "HighLimit", "LowLimit", "RelativeTime", "HighLimitTitle", "LowLimitTitle",
                            "HighLimitDashed", "LowLimitDashed"});
    EXPECT_EQ((FieldsAssigned<TLineChartHelperSettings, TLineChartHelperSettings>()), lineCopied);

    // Across classes only what the base class knows travels.
    EXPECT_EQ((FieldsAssigned<TBarChartHelperSettings, TChartHelperSettings>()), BaseCopied);
    EXPECT_EQ((FieldsAssigned<TChartHelperSettings, TBarChartHelperSettings>()), BaseCopied);
    // Both classes have LowLimit and HighLimit, but as switches in the bar settings and as levels
    // in the line settings. Equal names outside the base class must not travel.
    EXPECT_EQ((FieldsAssigned<TBarChartHelperSettings, TLineChartHelperSettings>()), BaseCopied);

    const std::set<std::string> setupCopied = {"Title", "Color", "Data", "DataEndPos", "DataStartPos",
                                               "UseLeftAxis"};
    EXPECT_EQ((FieldsAssigned<TSeriesSetup, TSeriesSetup>()), setupCopied);
}

TEST(ChartHelperSettings, LinesAreCopiedNotShared)
{
    auto source = Make<TLineChartHelperSettings>();
    TSeriesSetup &setup = *source->GetList().Add();
    setup.SetTitle("String 1");
    setup.SetColor(QColor(1, 2, 3));
    TDeviceInputDataDetail &sample = *setup.GetData().Add();
    sample.SetValue(12.5f);
    // The sample is finished before the series that holds it.
    sample.EndUpdate();
    setup.EndUpdate();

    auto dest = Make<TLineChartHelperSettings>();
    dest->Assign(*source);
    // ASSERT stops the test here, since the next line would otherwise ask an empty list for its
    // first item.
    ASSERT_EQ(dest->GetList().Count(), 1);
    TSeriesSetup &copy = *dest->GetList().GetItem(0);
    // The addresses must differ at both levels, for the series and for its samples; equal values
    // alone would not show that the copy is deep.
    EXPECT_NE(&copy, &setup);
    EXPECT_EQ(copy.GetTitle(), "String 1");
    EXPECT_EQ(copy.GetColor(), QColor(1, 2, 3));
    ASSERT_EQ(copy.GetData().Count(), 1);
    EXPECT_NE(copy.GetData().GetItem(0), &sample);
    EXPECT_EQ(copy.GetData().GetItem(0)->GetValue(), 12.5f);
}

TEST(ChartHelperSettings, ClearKeepsTheLimitLevels)
{
    auto settings = Make<TLineChartHelperSettings>();
    settings->GetList().Add()->EndUpdate();
    // Each value set here is the opposite of its default, so finding the default after Clear shows
    // that Clear put it back.
    settings->SetAutoScale(false);
    settings->SetRelativeTime(true);
    settings->SetHighLimitDashed(true);
    settings->SetLowLimitDashed(true);
    settings->SetHighLimitTitle("Top");
    settings->SetLowLimitTitle("Bottom");
    settings->SetHighLimit(14.4);
    settings->SetLowLimit(10.8);
    settings->Clear();
    EXPECT_EQ(settings->GetList().Count(), 0);
    EXPECT_TRUE(settings->GetAutoScale());
    EXPECT_FALSE(settings->GetRelativeTime());
    EXPECT_FALSE(settings->GetHighLimitDashed());
    EXPECT_FALSE(settings->GetLowLimitDashed());
    EXPECT_EQ(settings->GetHighLimitTitle(), "High Limit");
    EXPECT_EQ(settings->GetLowLimitTitle(), "Low Limit");
    // A new record has 0 here, so 14.4 shows that Clear left the level alone.
    EXPECT_EQ(settings->GetHighLimit(), 14.4);
    EXPECT_EQ(settings->GetLowLimit(), 10.8);
}

TEST(ChartHelperSettings, SetDataCopiesAndIgnoresNoList)
{
    TDeviceInputDataDetails samples;
    samples.Add()->EndUpdate();
    samples.Add()->EndUpdate();
    auto setup = Make<TSeriesSetup>();
    setup->SetData(&samples);
    EXPECT_EQ(setup->GetData().Count(), 2);
    EXPECT_NE(setup->GetData().GetItem(0), samples.GetItem(0));
    // Null means no change, not an empty list: the two samples from the earlier call remain.
    setup->SetData(nullptr);
    EXPECT_EQ(setup->GetData().Count(), 2);
}

TEST(ChartHelperSettings, ColoursReadAndSetByName)
{
    auto settings = Make<TBarChartHelperSettings>();
    // Colours read as integers have red in the highest byte: green 204 is 0xCC, giving 0x00CC00.
    EXPECT_EQ(settings->GetFieldByName("BarColorNormal").AsInteger(), 0x00CC00);
    settings->SetFieldByName("LimitLineColor", TVariant(0x123456));
    EXPECT_EQ(settings->GetLimitLineColor(), QColor(0x12, 0x34, 0x56));
    // The setter's name differs from the getter's, yet both reach the same value.
    settings->SetBarSeries2ColorNormal(QColor(9, 8, 7));
    EXPECT_EQ(settings->GetBar2ColorNormal(), QColor(9, 8, 7));
}

TEST(ChartHelperSettings, ClassesRegisterWithoutClashes)
{
    RegisterChartHelperClasses();
    // The second call is deliberate: registering again must not be recorded as a clash.
    RegisterChartHelperClasses();
    EXPECT_EQ(ItemClassByName("TBarChartHelperSettings"), &TBarChartHelperSettings::StaticClass());
    EXPECT_EQ(ItemClassByName("TLineChartHelperSettings"), &TLineChartHelperSettings::StaticClass());
    EXPECT_EQ(ItemClassByName("TSeriesSetup"), &TSeriesSetup::StaticClass());
    EXPECT_TRUE(ItemRegistrationProblems().empty());
}

} // namespace
