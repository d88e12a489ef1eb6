/*
 * Checks the string record and the bundle that holds a controller, a connection and a site record.
 * Sample makes finished records in a chosen state, TCountingStrings observes change signals, and
 * ExpectSameBundles compares two bundles record by record. With these the tests follow a value
 * through the setters, through the bundle's ownership of its parts, and through XML or Assign into
 * a second bundle. States matter as much as values here, so they are forced after the fields have
 * been filled.
 */
#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/topology/uR3300MBString.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

using namespace kroshare;
using namespace model;

namespace {

const TClassLayout TransferLayouts[] = {
    {&TR3300MBString::StaticClass(), "TR3300MBString", "R3300MBString", "R3300MBStringID", 0,
     "R3300MBStringID:Integer Number:Integer MBFirst:Integer MBLast:Integer TempLoc:Word TempR3300:Word "
     "CurrentLoc:Word CurrentR3300:Word CellType:Integer"},
    {&TR3300AndConnection::StaticClass(), "TR3300AndConnection", "R3300AndConnection", "R3300", 0,
     "R3300:TCvR3300 ConnectionInfo:TConnectionInfo SiteInfo:TSiteInfo"},
};

void RegisterClasses()
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
}

// Counts the Changing signals of its records.
class TCountingStrings : public TR3300MBStringList {
public:
    void Changing(TItem &item) override
    {
        // Counts first and then forwards, so the list still does its own work for the signal.
        ++ChangingCount;
        TR3300MBStringList::Changing(item);
    }

    int ChangingCount = 0;
};

// A finished record of the class with sample values, in the given state.
template <typename T>
std::unique_ptr<T> Sample(TItemState state, int seed = 1)
{
    std::unique_ptr<T> record = T::Create();
    FillWithSampleValues(*record, seed);
    // Comes after the fill, which may write the key field too. Seeds 1, 2 and 3 give the keys 41,
    // 42 and 43, so samples with different seeds have different keys.
    record->SetPrimaryKey(40 + seed);
    record->EndUpdate();
    // Has to be last: a setter can change the state of a persistent record, and the caller relies
    // on getting exactly the state it asked for.
    record->ForceState(state);
    return record;
}

// Compares the three held records one by one. A missing record must be missing on both sides; a
// present one must be a separate object with equal state and fields. A failed ASSERT leaves only
// the lambda, so the remaining records are still compared.
void ExpectSameBundles(const TR3300AndConnection &expected, const TR3300AndConnection &actual)
{
    const auto expectSame = [](const TItem *want, const TItem *got) {
        if (!want) {
            EXPECT_EQ(got, nullptr);
            return;
        }
        ASSERT_NE(got, nullptr);
        EXPECT_NE(got, want) << "a record of its own";
        EXPECT_EQ(got->State(), want->State());
        ExpectSameFields(*want, *got);
    };
    expectSame(expected.GetR3300(), actual.GetR3300());
    expectSame(expected.GetConnectionInfo(), actual.GetConnectionInfo());
    expectSame(expected.GetSiteInfo(), actual.GetSiteInfo());
}

} // namespace

TEST(R3300TransferRecords, ClassesAnswerTheirLayoutAndAreRegistered)
{
    ExpectClassLayouts(TransferLayouts);
    ExpectRegisteredByEveryName(TransferLayouts, RegisterClasses);
}

TEST(R3300TransferRecords, AStringIsEnabledByACellTypeAboveZero)
{
    // The limit lies between 0 and 1; the negative value shows that the test is for "above zero",
    // not for "not zero".
    const std::pair<int, bool> cases[] = {{-1, false}, {0, false}, {1, true}, {3, true}};
    for (const auto &[cellType, enabled] : cases) {
        auto string = TR3300MBString::Create();
        EXPECT_FALSE(string->GetEnabled()) << "not configured at creation";
        string->SetCellType(cellType);
        string->EndUpdate();
        EXPECT_EQ(string->GetEnabled(), enabled) << "CellType " << cellType;
    }
}

// The present value changes nothing; any other signals Changing once and
// marks that field alone.
TEST(R3300TransferRecords, StringFieldsChangeOnlyForANewValue)
{
    // The record has to belong to this list, since the list is what receives its Changing signal.
    TCountingStrings strings;
    TR3300MBString &string = *strings.Add();
    FillWithSampleValues(string);
    string.EndUpdate();
    // Nine fields, so nine times 'N'.
    const std::string unmarked(static_cast<std::size_t>(string.FieldCount()), 'N');
    for (const TItemField &field : string.ItemClass()->Fields()) {
        SCOPED_TRACE(field.Name);
        // Clears the mark left by the previous field; otherwise the check for unmarked flags would
        // fail from the second field on.
        string.ForceState(isPersistent);
        const int signalled = strings.ChangingCount;
        const TVariant present = field.Get(string);

        string.SetFieldByName(field.Name, present);
        EXPECT_EQ(strings.ChangingCount, signalled);
        EXPECT_EQ(string.ModifiedFlags(), unmarked);
        EXPECT_EQ(string.State(), isPersistent);

        // Adding one gives a different value whatever the sample was. This works for the whole
        // loop because every field of the record is an Integer or a Word.
        string.SetFieldByName(field.Name, TVariant(present.AsInteger() + 1));
        EXPECT_EQ(strings.ChangingCount, signalled + 1);
        EXPECT_EQ(field.Get(string).AsInteger(), present.AsInteger() + 1);
        EXPECT_EQ(std::count(string.ModifiedFlags().begin(), string.ModifiedFlags().end(), 'Y'), 1);
        EXPECT_TRUE(string.IsModified(field.Name));
        EXPECT_EQ(string.State(), isPersistentModified);
    }
}

TEST(R3300TransferRecords, BundleIsShownByItsSiteName)
{
    auto bundle = TR3300AndConnection::Create();
    bundle->EndUpdate();
    EXPECT_EQ(bundle->GetR3300(), nullptr);
    EXPECT_EQ(bundle->GetConnectionInfo(), nullptr);
    EXPECT_EQ(bundle->GetSiteInfo(), nullptr);
    EXPECT_EQ(bundle->GetDisplayName(), "");

    auto controller = TCvR3300::Create();
    controller->SetSiteName("Substation 4");
    controller->EndUpdate();
    // The controller moves into the bundle, which from then on answers with the site name held
    // there.
    bundle->SetR3300(std::move(controller));
    EXPECT_EQ(bundle->GetDisplayName(), "Substation 4");
}

// A record as loaded from the database (or still new) is copied into the
// site record the bundle holds; a replacement record is taken over in its
// place. Either way "SiteInfo" alone is marked; an empty value empties it.
TEST(R3300TransferRecords, SiteInfoSetterCopiesIntoTheHeldRecordUnlessGivenAReplacement)
{
    struct TCase {
        TItemState Given;
        bool TakenOver;
    };
    for (const TCase c : {TCase{isPersistent, false}, TCase{isCreated, false}, TCase{isReplacement, true}}) {
        SCOPED_TRACE("given in state " + std::to_string(static_cast<int>(c.Given)));
        auto bundle = TR3300AndConnection::Create();
        bundle->SetSiteInfo(Sample<TSiteInfo>(isPersistent, 1));
        bundle->EndUpdate();
        bundle->ForceState(isPersistent);
        // Remembered before the setter runs, to tell afterwards whether the same object is still
        // held or another has taken its place.
        TSiteInfo *const held = bundle->GetSiteInfo();

        auto given = Sample<TSiteInfo>(c.Given, 2);
        // Taken before the move and used only as an address. When the setter copies, the record
        // behind it may be gone, so it must not be dereferenced.
        const TSiteInfo *const passed = given.get();
        // A second sample with the same seed and state stands for the given values, because the
        // given record itself is moved away.
        const auto expected = Sample<TSiteInfo>(c.Given, 2);
        bundle->SetSiteInfo(std::move(given));

        EXPECT_EQ(bundle->GetSiteInfo(), c.TakenOver ? passed : held);
        ExpectSameFields(*expected, *bundle->GetSiteInfo());
        EXPECT_EQ(bundle->GetSiteInfo()->State(), c.Given);
        // The flags stand in field order: R3300, ConnectionInfo, SiteInfo. Only the third is
        // marked, and the bundle's own state stays isPersistent in spite of the mark.
        EXPECT_EQ(bundle->ModifiedFlags(), "NNY");
        EXPECT_EQ(bundle->State(), isPersistent);

        // The bundle is already isPersistent here with its third flag set, so the state is moved
        // away and back instead of being forced to the value it has. The flags have to start clear
        // for the last check to show the mark of the empty value itself.
        bundle->ForceState(isCreated);
        bundle->ForceState(isPersistent);
        bundle->SetSiteInfo(nullptr);
        EXPECT_EQ(bundle->GetSiteInfo(), nullptr);
        EXPECT_EQ(bundle->ModifiedFlags(), "NNY");
    }
}

// A bundle travels in server calls as record XML and is copied whole by the
// add-site and site-check workers: either way the three records come back
// as records of their own, of their own classes (a socket connection stays
// one), with their states and values; a bundle without a site record stays
// without one.
TEST(R3300TransferRecords, BundleComesBackWholeFromRecordXmlAndFromACopy)
{
    // The XML names its classes, and the reader can create them only once they are registered.
    RegisterClasses();
    // Both ways return a plain TItem, so the checks below are shared and the cast there also
    // proves that the class of the result is right.
    const std::function<std::unique_ptr<TItem>(const TR3300AndConnection &)> ways[] = {
        [](const TR3300AndConnection &bundle) {
            return TItemPersistence_XML::AsItem(TItemPersistence_XML::AsString(&bundle));
        },
        [](const TR3300AndConnection &bundle) {
            std::unique_ptr<TItem> copy = TR3300AndConnection::Create();
            copy->Assign(bundle);
            copy->EndUpdate();
            return copy;
        },
    };
    for (const bool withSite : {true, false}) {
        SCOPED_TRACE(withSite ? "with a site record" : "without a site record");
        auto bundle = TR3300AndConnection::Create();
        // Each part gets another state and seed, so a state that is lost, or exchanged between
        // parts, shows up in the comparison.
        bundle->SetR3300(Sample<TCvR3300>(isPersistent, 1));
        bundle->SetConnectionInfo(Sample<TConnectionInfoSocket>(isPersistentModified, 2));
        if (withSite)
            bundle->SetSiteInfo(Sample<TSiteInfo>(isCreated, 3));
        bundle->EndUpdate();
        bundle->ForceState(isPersistent);

        for (const auto &way : ways) {
            const std::unique_ptr<TItem> read = way(*bundle);
            const auto *copy = dynamic_cast<const TR3300AndConnection *>(read.get());
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->State(), isPersistent);
            ASSERT_NE(copy->GetConnectionInfo(), nullptr);
            // The field is declared as TConnectionInfo, so a reader or a copy that went by the
            // declared type would lose the socket class.
            EXPECT_EQ(copy->GetConnectionInfo()->ItemClass(), &TConnectionInfoSocket::StaticClass());
            ExpectSameBundles(*bundle, *copy);
            EXPECT_EQ(TItemPersistence_XML::AsString(copy), TItemPersistence_XML::AsString(bundle.get()));
        }
    }
    ExpectXmlRoundTrip(&TR3300MBString::StaticClass());
}
