#include "testing/uRecordRoundTrip.h"

#include "KroShare/uItemPersistence.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"

#include "platform/uProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace kroshare;

namespace {

// Values differ from field to field: two fields of a kind that swapped their
// columns, or a column that always reads the same, come back different.
// Booleans alternate in field order, starting with true for an odd seed.
TVariant SampleValue(const TItemField &field, int seed, int booleanOrdinal)
{
    const int n = field.Index + seed;
    if (field.TypeName == "Boolean")
        return TVariant((booleanOrdinal + seed) % 2 == 1);
    if (field.TypeName == "Integer")
        return TVariant(1000 + 7 * n);
    if (field.TypeName == "Word" || field.TypeName == "Byte")
        return TVariant(100 + n);
    if (field.TypeName == "Single")
        return TVariant(static_cast<float>(n) + 0.25F);
    if (field.TypeName == "Double")
        return TVariant(n + 0.1); // not a float: a narrowed column changes it
    if (field.TypeName == "TDateTime")
        return TVariant(EncodeDateTime(2021, 3, 1 + n % 28, 5, 6, 7, (13 * n) % 1000));
    // The text starts with the field's own code, lowest digit first, so that
    // even a field one or two characters wide differs from its neighbours.
    static constexpr std::string_view Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text;
    for (int rest = n; text.empty() || rest > 0; rest /= static_cast<int>(Digits.size()))
        text += Digits[static_cast<std::size_t>(rest) % Digits.size()];
    text += " abcdefghijklmnopqrstuvwxyz";
    if (field.MaxLength > 0 && text.size() > static_cast<std::size_t>(field.MaxLength))
        text.resize(static_cast<std::size_t>(field.MaxLength));
    return TVariant(text);
}

std::string Shown(const TVariant &value)
{
    switch (value.Type()) {
    case TVariant::TType::DateTime: return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value.AsDateTime());
    case TVariant::TType::Object: return "an object";
    case TVariant::TType::String: return '"' + value.AsString() + '"';
    default: return value.AsString();
    }
}

// Between the two fills every Boolean flips, so each passes through as true
// and as false.
constexpr int RoundTripSeeds[] = {1, 2};

} // namespace

void FillWithSampleValues(TItem &item, int seed)
{
    int booleans = 0;
    for (const TItemField &field : item.ItemClass()->Fields()) {
        // A second key stays 0: loading by the primary key alone finds the
        // row whose second key is 0.
        if (field.Kind == TFieldKind::Class || field.Name == item.PrimaryField() || field.Name == "PKEY2")
            continue;
        const TVariant value = SampleValue(field, seed, booleans);
        if (field.TypeName == "Boolean")
            ++booleans;
        try {
            field.Set(item, value);
        } catch (const EItemRuleException &) {
        }
    }
}

void ExpectSameFields(const TItem &expected, const TItem &actual, bool withKey)
{
    ASSERT_EQ(actual.ItemClass(), expected.ItemClass());
    for (const TItemField &field : expected.ItemClass()->Fields()) {
        if (field.Kind == TFieldKind::Class || (!withKey && field.Name == expected.PrimaryField()))
            continue;
        const TVariant want = field.Get(expected);
        const TVariant got = field.Get(actual);
        EXPECT_TRUE(got == want) << expected.ClassName() << "." << field.Name << " reads " << Shown(got)
                                 << " instead of " << Shown(want);
    }
}

void ExpectXmlRoundTrip(TItemClass itemClass)
{
    SCOPED_TRACE(itemClass->ClassName());
    for (const int seed : RoundTripSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::unique_ptr<TItem> record = itemClass->Create();
        FillWithSampleValues(*record, seed);
        record->SetPrimaryKey(42);
        record->EndUpdate();
        record->ForceState(isPersistent);
        const std::unique_ptr<TItem> read = TItemPersistence_XML::AsItem(TItemPersistence_XML::AsString(record.get()));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->State(), isPersistent);
        ExpectSameFields(*record, *read);
    }
}

void ExpectStoredRoundTrip(TItemClass itemClass)
{
    SCOPED_TRACE(itemClass->ClassName());
    for (const int seed : RoundTripSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::unique_ptr<TItem> record = itemClass->Create();
        FillWithSampleValues(*record, seed);
        record->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*record);
        EXPECT_NE(record->GetPrimaryKey(), 0);
        const std::unique_ptr<TItem> loaded = access->GetInstance(itemClass, record->GetPrimaryKey());
        EXPECT_EQ(loaded->State(), isPersistent);
        ExpectSameFields(*record, *loaded);
    }
}

namespace {

namespace fs = std::filesystem;

// A new database of the same classes made by this very build of the test
// program: building the schema takes seconds, copying its file milliseconds.
fs::path SchemaTemplate(const TItemClassList &classes)
{
    const std::string program = platform::ProgramPath();
    std::string key = program + ";" + std::to_string(fs::last_write_time(program).time_since_epoch().count());
    for (TItemClass itemClass : classes)
        key += ";" + itemClass->ClassName();
    return fs::temp_directory_path() /
           ("velto-schema-" + platform::ProgramName() + "-" + std::to_string(std::hash<std::string>{}(key)) + ".fdb");
}

bool CopyTemplate(const fs::path &from, const fs::path &to)
{
    std::error_code error;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error) && !error;
}

// Written under a name of its own and renamed, so that a test program
// starting at the same moment never copies half a file.
void SaveTemplate(const fs::path &database, const fs::path &schemaTemplate)
{
    std::error_code error;
    const fs::path partial = schemaTemplate.string() + "." + std::to_string(getpid());
    if (fs::copy_file(database, partial, fs::copy_options::overwrite_existing, error))
        fs::rename(partial, schemaTemplate, error);
    if (error)
        fs::remove(partial, error);
    // Templates made before this build of the program are of no more use.
    const std::string prefix = "velto-schema-" + platform::ProgramName() + "-";
    const auto built = fs::last_write_time(platform::ProgramPath(), error);
    for (const fs::directory_entry &entry : fs::directory_iterator(schemaTemplate.parent_path(), error))
        if (entry.path().filename().string().starts_with(prefix) && entry.last_write_time(error) < built)
            fs::remove(entry.path(), error);
}

// Test programs started together wait for the first to build the template
// instead of all building it at once.
class TTemplateLock {
public:
    explicit TTemplateLock(const fs::path &schemaTemplate)
        : FHandle(open((schemaTemplate.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600))
    {
        if (FHandle >= 0)
            flock(FHandle, LOCK_EX);
    }
    ~TTemplateLock()
    {
        if (FHandle >= 0)
            close(FHandle);
    }
    TTemplateLock(const TTemplateLock &) = delete;
    TTemplateLock &operator=(const TTemplateLock &) = delete;

private:
    int FHandle;
};

} // namespace

TStoredClassesDatabase::TStoredClassesDatabase(TScratchDatabase::TKind kind, const TItemClassList &classes,
                                               const std::function<void()> &registerClasses)
    : FDatabase(kind)
{
    registerClasses();
    const bool embedded = kind == TScratchDatabase::TKind::Embedded;
    const fs::path schemaTemplate = embedded ? SchemaTemplate(classes) : fs::path();
    std::optional<TTemplateLock> lock;
    if (embedded)
        lock.emplace(schemaTemplate);
    const bool copied = embedded && CopyTemplate(schemaTemplate, FDatabase.FilePath());
    const TFbConnectionParams &params = FDatabase.Params();
    InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, classes);
    if (!copied) {
        // The first connection builds the schema, as the monitoring server
        // does, before a program under test connects: the programs wait for
        // the schema and build none. An embedded file is complete once the
        // connection closes.
        { TKroItemAccessLock access; }
        if (embedded)
            SaveTemplate(FDatabase.FilePath(), schemaTemplate);
    }
}

TStoredClassesDatabase::~TStoredClassesDatabase()
{
    FinalizeDBAccess();
}
