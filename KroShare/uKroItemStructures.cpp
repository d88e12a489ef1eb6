#include "KroShare/uKroItemStructures.h"

#include "KroShare/uItemClassStructure.h"
#include "KroShare/uItemFieldStructure.h"
#include "KroShare/uItemIndexIB.h"
#include "KroShare/uKroIBSessionManager.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroSessionTransaction.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "platform/uProgramFolder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

namespace kroshare {

// The four lookups over the catalogue lists: class name to class row, class
// index to class row, and per class name its field rows by field name and by
// field index. A field row finds its class name through its class row key.
struct TKroItemStructures::TMaps {
    struct TClassEntry {
        TItemClassStructure *Row = nullptr;
        std::map<std::string, TItemFieldStructure *, std::less<>> FieldsByName;
        std::map<int, TItemFieldStructure *> FieldsByIndex;
    };

    std::map<std::string, TClassEntry, std::less<>> ByName;
    std::map<int, TItemClassStructure *> ByIndex;
    std::map<int, TClassEntry *> ByKey;

    void AddClass(TItemClassStructure &row)
    {
        TClassEntry &entry = ByName[row.GetItemClassName()];
        entry.Row = &row;
        ByIndex[row.GetItemClassIndex()] = &row;
        ByKey[row.GetItemClassStructureID()] = &entry;
    }

    void AddField(TItemFieldStructure &row)
    {
        const auto owner = ByKey.find(row.GetItemClassStructureID());
        if (owner == ByKey.end())
            throw Exception("ID Match not found in FItemClassStructures for " +
                            IntToStr(row.GetItemClassStructureID()));
        owner->second->FieldsByName.emplace(row.GetItemFieldName(), &row);
        owner->second->FieldsByIndex.emplace(row.GetItemFieldIndex(), &row);
    }

    void Rebuild(const TItemClassStructures &classes, const TItemFieldStructures &fields)
    {
        ByName.clear();
        ByIndex.clear();
        ByKey.clear();
        for (TItemClassStructure *row : classes.Records())
            AddClass(*row);
        for (TItemFieldStructure *row : fields.Records())
            AddField(*row);
    }

    const TClassEntry *Find(std::string_view className) const
    {
        const auto found = ByName.find(className);
        return found == ByName.end() ? nullptr : &found->second;
    }

    // The rows of the class or, failing that, of its nearest ancestor that
    // has them; nullptr when no level has.
    const TItemClassStructure *ClassRow(TItemClass itemClass) const
    {
        return Search(itemClass, [](const TClassEntry &entry) { return entry.Row; });
    }

    template <typename TKey>
    const TItemFieldStructure *FieldRow(TItemClass itemClass, const TKey &key) const
    {
        return Search(itemClass, [&](const TClassEntry &entry) -> TItemFieldStructure * {
            if constexpr (std::is_same_v<TKey, int>) {
                const auto found = entry.FieldsByIndex.find(key);
                return found == entry.FieldsByIndex.end() ? nullptr : found->second;
            } else {
                const auto found = entry.FieldsByName.find(key);
                return found == entry.FieldsByName.end() ? nullptr : found->second;
            }
        });
    }

private:
    template <typename TFind>
    auto Search(TItemClass itemClass, TFind find) const -> decltype(find(std::declval<const TClassEntry &>()))
    {
        for (TItemClass level = itemClass; level && level->ItemClassParent(); level = level->ItemClassParent()) {
            if (const TClassEntry *entry = Find(level->ClassName()))
                if (auto found = find(*entry))
                    return found;
        }
        return nullptr;
    }
};

namespace {

namespace fs = std::filesystem;

std::atomic<bool> FirstConnection{true};

// The catalogue as the process's first connection loaded it; every later
// connection starts from a copy. Guarded by the framework lock.
struct TProcessCopy {
    TItemClassStructures Classes;
    TItemFieldStructures Fields;
};

TProcessCopy &ProcessCopy()
{
    static TProcessCopy copy;
    return copy;
}

std::string TopLevelName(TItemClass itemClass)
{
    return itemClass->BaseClass()->ClassName();
}

bool IsTopLevel(TItemClass itemClass)
{
    return itemClass->ItemClassParent() == &TItem::StaticClass();
}

// The fields the class level declares itself, class-typed ones included.
std::vector<const TItemField *> OwnFields(TItemClass itemClass)
{
    std::vector<const TItemField *> own;
    for (int i = itemClass->ItemClassParent()->FieldCount(); i < itemClass->FieldCount(); ++i)
        own.push_back(&itemClass->Fields()[static_cast<std::size_t>(i)]);
    return own;
}

bool IsColumnField(const TItemField &field)
{
    return field.Kind != TFieldKind::Class;
}

// A level with a field of this name is keyed by the primary field and it.
constexpr std::string_view SecondKeyField = "PKEY2";

// Records were once measured for the width of a text by storing this many
// characters and reading back what the setter kept. A text without a limit
// keeps them all, and the database refuses so wide a column: a stored class
// must give every text a width.
constexpr int UnlimitedTextWidth = 1000000;

std::string ColumnType(const TItemField &field)
{
    const std::string type = UpperCase(field.TypeName);
    if (type == "TDATETIME")
        return "TIMESTAMP";
    if (type == "WORD" || type == "INTEGER")
        return "INTEGER";
    if (type == "DOUBLE")
        return "DOUBLE PRECISION";
    if (type == "SINGLE")
        return "FLOAT";
    if (type == "BOOLEAN")
        return "CHAR(1)";
    if (type == "STRING")
        return "VARCHAR(" + IntToStr(field.MaxLength > 0 ? field.MaxLength : UnlimitedTextWidth) + ")";
    throw Exception("Unknown Type:" + type);
}

std::string ReplaceAll(std::string text, std::string_view what, std::string_view by)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
    return text;
}

std::string KeyProcedureText(const std::string &table)
{
    return "CREATE PROCEDURE GETGEN_" + table + " RETURNS (ID INTEGER) AS BEGIN ID = GEN_ID(GEN_" + table +
           ",1);SUSPEND;END;";
}

// Runs one build step in a transaction of its own: on failure the step is
// rolled back, the failure logged after its prefix and raised again, so the
// connection is not made.
template <typename TWork>
void BuildStep(TKroIBSessionManager &session, const std::string &failurePrefix, TWork work)
{
    try {
        TKroSessionTransaction transaction(session);
        work(transaction.Transaction());
        transaction.Commit();
    } catch (const std::exception &e) {
        KroLog(failurePrefix + e.what(), kltError);
        throw;
    }
}

// A wait as its settings give it: whole seconds, else milliseconds.
std::string WaitText(std::chrono::milliseconds wait)
{
    return wait.count() % 1000 == 0 ? IntToStr(static_cast<int>(wait.count() / 1000)) + " s"
                                    : IntToStr(static_cast<int>(wait.count())) + " ms";
}

// The profile lies beside a local database. Behind a server name the path
// is the server's, not ours, so the profile lies beside the program.
std::string IndexScriptFolder(const std::string &database)
{
    if (database.find(':') != std::string::npos)
        return platform::ProgramFolder();
    return fs::path(database).parent_path().string();
}

} // namespace

// ---- TKroItemStructures ----

TKroItemStructures::TKroItemStructures()
    : FClasses(std::make_unique<TItemClassStructures>()), FFields(std::make_unique<TItemFieldStructures>()),
      FMaps(std::make_unique<TMaps>())
{
}

TKroItemStructures::~TKroItemStructures() = default;

int TKroItemStructures::ClassCount() const
{
    return FClasses->Count();
}

TItemClass TKroItemStructures::ItemClass(int index) const
{
    return ItemClassByName(FClasses->GetItem(index)->GetItemClassName());
}

int TKroItemStructures::IndexOfItemClass(TItemClass itemClass) const
{
    const TItemClassStructure *row = FMaps->ClassRow(itemClass);
    if (!row)
        throw Exception(TopLevelName(itemClass) + " does not have a reference ");
    return row->GetItemClassIndex();
}

TItemClass TKroItemStructures::ItemClassOfIndex(int classIndex) const
{
    const auto found = FMaps->ByIndex.find(classIndex);
    return found == FMaps->ByIndex.end() ? nullptr : ItemClassByName(found->second->GetItemClassName());
}

int TKroItemStructures::IndexOfItemClassField(TItemClass itemClass, std::string_view fieldName) const
{
    const TItemFieldStructure *row = FMaps->FieldRow(itemClass, fieldName);
    if (!row)
        throw Exception(TopLevelName(itemClass) + " does not have a field reference of " + std::string(fieldName));
    return row->GetItemFieldIndex();
}

std::string TKroItemStructures::ItemClassFieldOfIndex(TItemClass itemClass, int fieldIndex) const
{
    const TItemFieldStructure *row = FMaps->FieldRow(itemClass, fieldIndex);
    if (!row)
        throw Exception(TopLevelName(itemClass) + " does not have a field reference of " + IntToStr(fieldIndex));
    return row->GetItemFieldName();
}

const std::string &TKroItemStructures::TableNameOfClass(TItemClass itemClass) const
{
    const TItemClassStructure *row = FMaps->ClassRow(itemClass);
    if (!row)
        throw Exception(TopLevelName(itemClass) + " does not have a reference");
    return row->GetEntityName();
}

const std::string &TKroItemStructures::FieldNameOfClass(TItemClass itemClass, std::string_view fieldName) const
{
    const TItemFieldStructure *row = FMaps->FieldRow(itemClass, fieldName);
    if (!row)
        throw Exception(TopLevelName(itemClass) + " does not have a field reference of " + std::string(fieldName));
    return row->GetEntityField();
}

const TItemClassStructures &TKroItemStructures::ClassStructures() const
{
    return *FClasses;
}

const TItemFieldStructures &TKroItemStructures::FieldStructures() const
{
    return *FFields;
}

// ---- TKroItemStructuresDBXpress ----

TKroItemStructuresDBXpress::TKroItemStructuresDBXpress(TKroIBSessionManager &session, const TItemClassList &classes,
                                                       TSchemaPolicy schema)
    : FSession(session), FPersistedClasses(classes), FSchema(schema)
{
    const std::lock_guard lock(KroFrameworkLock());
    LoadStructure();
    if (IsFirstConnection() && FSchema.Build)
        BuildIndexes();
}

void TKroItemStructuresDBXpress::LoadStructure()
{
    const std::lock_guard lock(KroFrameworkLock());
    TProcessCopy &processCopy = ProcessCopy();
    if (!IsFirstConnection()) {
        FClasses->Assign(processCopy.Classes);
        FFields->Assign(processCopy.Fields);
        FMaps->Rebuild(*FClasses, *FFields);
        return;
    }

    if (!FSchema.Build)
        AwaitSchema();
    else if (!FSession.TableExists("META_"))
        BuildMeta();
    // The rebuild request is for the program that builds the schema.
    if (FSchema.Build && FSession.TableExists("KroSystem"))
        ReadKroSystem();
    for (TItemClass itemClass : FPersistedClasses)
        BuildClassLevelData(itemClass);
    if (FRebuildProcedures)
        ClearKroSystem();

    processCopy.Classes.Assign(*FClasses);
    processCopy.Fields.Assign(*FFields);
}

void TKroItemStructuresDBXpress::AwaitSchema()
{
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds Poll{500};
    const Clock::time_point deadline = Clock::now() + FSchema.Timeout;
    bool logged = false;
    for (;;) {
        const std::string gap = SchemaGap(FSession, FPersistedClasses);
        if (gap.empty())
            return;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            throw Exception("The tables of " + FSession.Database() + " are not built (missing: " + gap + ")" +
                            (FSchema.Timeout.count() > 0 ? " after a wait of " + WaitText(FSchema.Timeout) : "") +
                            ": the monitoring server CvMonitorServer builds them at its first start on a new "
                            "database");
        if (!logged) {
            KroLog("Waiting up to " + WaitText(FSchema.Timeout) + " for the monitoring server to build the tables of " +
                       FSession.Database() + " (missing: " + gap + ")",
                   kltNormal);
            logged = true;
        }
        std::this_thread::sleep_for(
            std::min<Clock::duration>(Poll, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
    }
}

void TKroItemStructuresDBXpress::BuildMeta()
{
    static constexpr const char *Statements[] = {
        "CREATE TABLE META_ (ID INTEGER NOT NULL, CLASSNAME VarChar(255), CLASSIDX INTEGER, ENTITY varchar(300), "
        "VER INTEGER, constraint PKEY_META_ primary key (ID))",
        "CREATE GENERATOR GEN_META_",
        "CREATE PROCEDURE GETGEN_META_ RETURNS (ID INTEGER) AS BEGIN ID = GEN_ID(GEN_META_,1);SUSPEND;END;",
        "CREATE INDEX IDX_META_CLASSIDX ON META_ (CLASSIDX)",
        "CREATE INDEX IDX_META_VER ON META_ (VER)",
        "CREATE TABLE META_F_ (ID INTEGER NOT NULL, CLASSID INTEGER, FNAME varchar(300), FIDX INTEGER, "
        "ENTITYF varchar(300), constraint PKEY_META_F_ primary key (ID))",
        "CREATE GENERATOR GEN_META_F_",
        "CREATE PROCEDURE GETGEN_META_F_ RETURNS (ID INTEGER) AS BEGIN ID = GEN_ID(GEN_META_F_,1);SUSPEND;END;",
        "CREATE INDEX IDX_META_F_CLASSID ON META_F_ (CLASSID)",
        "CREATE INDEX IDX_META_F_FIDX ON META_F_ (FIDX)",
    };
    BuildStep(FSession, "Unable to build meta data. Exception=", [](TFbTransaction &transaction) {
        for (const char *statement : Statements)
            transaction.ExecuteImmediate(statement);
    });
}

void TKroItemStructuresDBXpress::ReadKroSystem()
{
    BuildStep(FSession, "Unable to read krosystem table. Exception=", [&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "select * from krosystem where KroSystemID = 1");
        if (query.Open(transaction))
            FRebuildProcedures = query.Column("RowActive").AsString() == "Y";
        query.Close();
    });
}

void TKroItemStructuresDBXpress::ClearKroSystem()
{
    BuildStep(FSession, "Unable to update krosystem table. Exception=", [](TFbTransaction &transaction) {
        transaction.ExecuteImmediate("update krosystem set RowActive = 'N' where KroSystemID = 1");
    });
}

void TKroItemStructuresDBXpress::BuildClassLevelData(TItemClass itemClass)
{
    if (!IsTopLevel(itemClass))
        BuildClassLevelData(itemClass->ItemClassParent());
    if (FMaps->Find(itemClass->ClassName()))
        return;
    BuildStep(FSession, "Unable to populate meta detials for class " + itemClass->ClassName() + ". Exception ",
              [&](TFbTransaction &transaction) { LoadClassLevelData(itemClass, transaction); });
    if (FSchema.Build)
        BuildClassLevelTable(itemClass);
}

// Reads the class's rows from the catalogue tables, or writes them for a
// class the database has not seen yet.
void TKroItemStructuresDBXpress::LoadClassLevelData(TItemClass itemClass, TFbTransaction &transaction)
{
    TFbStatement classQuery(transaction, "SELECT * from META_ WHERE CLASSNAME = :CLASSNAME ");
    classQuery.SetParam("CLASSNAME", TVariant(itemClass->ClassName()));
    if (!classQuery.Open(transaction)) {
        if (!FSchema.Build)
            throw Exception(itemClass->ClassName() + " is not catalogued");
        CatalogueNewClass(itemClass, transaction);
        return;
    }

    const int version = static_cast<int>(classQuery.Column("VER").AsInteger());
    if (version != itemClass->ObjectVersion())
        throw Exception("Database initialization has failed\r\n" + itemClass->ClassName() + " has an ObjectVersion [" +
                        IntToStr(itemClass->ObjectVersion()) + "]\r\nDatabase matches this class to ObjectVersion [" +
                        IntToStr(version) + "]");
    const int key = static_cast<int>(classQuery.Column("ID").AsInteger());
    AddClassRow(key, itemClass->ClassName(), static_cast<int>(classQuery.Column("CLASSIDX").AsInteger()),
                classQuery.Column("ENTITY").AsString(), version);
    classQuery.Close();

    TFbStatement fieldQuery(transaction, "SELECT * FROM META_F_ WHERE CLASSID = :CLASSID");
    fieldQuery.SetParam("CLASSID", TVariant(key));
    for (bool found = fieldQuery.Open(transaction); found; found = fieldQuery.Next())
        AddFieldRow(static_cast<int>(fieldQuery.Column("ID").AsInteger()), fieldQuery.Column("FNAME").AsString(),
                    static_cast<int>(fieldQuery.Column("FIDX").AsInteger()), fieldQuery.Column("ENTITYF").AsString(),
                    static_cast<int>(fieldQuery.Column("CLASSID").AsInteger()));
}

// A new class takes the next catalogue key as its class index and table
// number; each field it declares, class-typed ones too, gets a column name.
void TKroItemStructuresDBXpress::CatalogueNewClass(TItemClass itemClass, TFbTransaction &transaction)
{
    const int key = FSession.NewPrimaryKey("META_");
    const std::string table = "C_" + IntToStr(key);
    AddClassRow(key, itemClass->ClassName(), key, table, itemClass->ObjectVersion());
    TFbStatement insertClass(transaction, "Insert into META_ (ID,CLASSNAME,CLASSIDX,ENTITY,VER) "
                                          "VALUES (:ID,:CLASSNAME,:CLASSIDX,:ENTITY,:VER)");
    insertClass.SetParam("ID", TVariant(key));
    insertClass.SetParam("CLASSNAME", TVariant(itemClass->ClassName()));
    insertClass.SetParam("CLASSIDX", TVariant(key));
    insertClass.SetParam("ENTITY", TVariant(table));
    insertClass.SetParam("VER", TVariant(itemClass->ObjectVersion()));
    insertClass.Execute(transaction);

    TFbStatement insertField(transaction, "Insert into META_F_ (ID,CLASSID,FNAME,ENTITYF,FIDX) "
                                          "VALUES (:ID,:CLASSID,:FNAME,:ENTITYF,:FIDX)");
    for (const TItemField *field : OwnFields(itemClass)) {
        std::string column;
        if (field->Name == itemClass->PrimaryField())
            column = "PKEY";
        else if (field->Name == "PKEY2x") // keeps its name as its column
            column = field->Name;
        else
            column = table + "_F" + IntToStr(field->Index);
        const int fieldKey = FSession.NewPrimaryKey("META_F_");
        AddFieldRow(fieldKey, field->Name, field->Index, column, key);
        insertField.SetParam("ID", TVariant(fieldKey));
        insertField.SetParam("CLASSID", TVariant(key));
        insertField.SetParam("FNAME", TVariant(field->Name));
        insertField.SetParam("ENTITYF", TVariant(column));
        insertField.SetParam("FIDX", TVariant(field->Index));
        insertField.Execute(transaction);
    }
}

void TKroItemStructuresDBXpress::AddClassRow(int key, const std::string &className, int classIndex, std::string table,
                                             int version)
{
    TItemClassStructure *row = FClasses->Add();
    {
        TItemUpdate bracket(*row, false);
        row->SetItemClassStructureID(key);
        row->SetItemClassName(className);
        row->SetItemClassIndex(classIndex);
        row->StoreEntityName(std::move(table));
        row->SetItemClassVersion(version);
    }
    FMaps->AddClass(*row);
}

void TKroItemStructuresDBXpress::AddFieldRow(int key, const std::string &fieldName, int fieldIndex, std::string column,
                                             int classKey)
{
    TItemFieldStructure *row = FFields->Add();
    {
        TItemUpdate bracket(*row, false);
        row->SetItemFieldStructureID(key);
        row->SetItemFieldName(fieldName);
        row->SetItemFieldIndex(fieldIndex);
        row->StoreEntityField(std::move(column));
        row->SetItemClassStructureID(classKey);
    }
    FMaps->AddField(*row);
}

void TKroItemStructuresDBXpress::BuildClassLevelTable(TItemClass itemClass)
{
    if (!IsTopLevel(itemClass))
        BuildClassLevelTable(itemClass->ItemClassParent());
    BuildStep(FSession, "Unable to build table for class " + itemClass->ClassName() + ". Exception ",
              [&](TFbTransaction &transaction) {
                  const std::string &table = TableNameOfClass(itemClass);
                  if (!FSession.TableExists(table)) {
                      transaction.ExecuteImmediate(CreateTableText(itemClass));
                      if (IsTopLevel(itemClass)) {
                          transaction.ExecuteImmediate("CREATE GENERATOR GEN_" + table);
                          transaction.ExecuteImmediate(KeyProcedureText(table));
                      }
                  }
                  if (FRebuildProcedures || !FSession.StoredProcExists("WRITE_" + table))
                      transaction.ExecuteImmediate(BuildWriteProcedure(itemClass));
              });
}

std::string TKroItemStructuresDBXpress::CreateTableText(TItemClass itemClass) const
{
    const std::string &table = TableNameOfClass(itemClass);
    std::string text = "CREATE TABLE " + table + " (\r\n";
    if (IsTopLevel(itemClass)) {
        text += "Derived_ SmallInt , \r\n";
    } else {
        const TItemField *primary = itemClass->FindField(itemClass->PrimaryField());
        if (!primary)
            throw Exception(itemClass->ClassName() + " has no primary field " + itemClass->PrimaryField());
        text += FieldNameOfClass(itemClass, primary->Name) + " " + ColumnType(*primary) + " not null,\r\n";
    }
    std::string secondKey;
    for (const TItemField *field : OwnFields(itemClass)) {
        if (!IsColumnField(*field))
            continue;
        const std::string &column = FieldNameOfClass(itemClass, field->Name);
        const bool isKey = field->Name == itemClass->PrimaryField() || field->Name == SecondKeyField;
        if (field->Name == SecondKeyField)
            secondKey = column;
        text += column + " " + ColumnType(*field) + (isKey ? " not null," : " ,") + "\r\n";
    }
    text += "constraint PKEY_" + table + " primary key (PKEY";
    if (!secondKey.empty())
        text += ", " + secondKey;
    text += ")\r\n)\r\n";
    return text;
}

std::string TKroItemStructuresDBXpress::BuildWriteProcedure(TItemClass itemClass)
{
    const std::string &table = TableNameOfClass(itemClass);
    const std::string &baseTable = TableNameOfClass(itemClass->BaseClass());

    // The levels from the top-level class down to the class itself.
    std::vector<TItemClass> levels;
    for (TItemClass level = itemClass; level->ItemClassParent(); level = level->ItemClassParent())
        levels.insert(levels.begin(), level);

    std::vector<std::string> lines;
    const char *verb = FSession.StoredProcExists("WRITE_" + table) ? "ALTER" : "CREATE";
    lines.push_back(std::string(verb) + " PROCEDURE WRITE_" + table + " ( ");
    std::vector<std::string> parameters;
    // A level keyed by two columns finds an existing record by both.
    std::string secondKeyTable;
    std::string secondKeyColumn;
    for (const TItemField &field : itemClass->Fields()) {
        if (!IsColumnField(field))
            continue;
        const std::string &column = FieldNameOfClass(itemClass, field.Name);
        parameters.push_back("  " + column + " " + ColumnType(field));
        if (field.Name == SecondKeyField) {
            secondKeyTable = TableNameOfClass(field.DeclaringClass);
            secondKeyColumn = column;
        }
    }
    for (std::size_t i = 0; i < parameters.size(); ++i)
        lines.push_back(parameters[i] + (i + 1 < parameters.size() ? "," : ""));

    lines.insert(lines.end(), {")", "RETURNS (ID INTEGER)", "AS", "BEGIN", "  ID = null;", "  IF (@PKEY <> 0) THEN"});
    if (secondKeyColumn.empty())
        lines.push_back("  SELECT @PKEY FROM @BASETABLE WHERE @PKEY = :@PKEY INTO :ID;");
    else
        lines.push_back("  SELECT @PKEY FROM " + secondKeyTable + " WHERE @PKEY = :@PKEY AND " + secondKeyColumn +
                        " = :" + secondKeyColumn + " INTO :ID;");
    lines.insert(lines.end(), {"", "  IF ( :ID IS NULL ) THEN", "  BEGIN", "    IF (@PKEY <> 0) THEN ",
                               "      ID = @PKEY ; ELSE   ", "      ID = GEN_ID(GEN_@BASETABLE,1) ;", ""});

    const std::string classIndex = IntToStr(IndexOfItemClass(itemClass));
    for (TItemClass level : levels) {
        std::string columns = IsTopLevel(level) ? "Derived_" : "PKEY";
        std::string values = IsTopLevel(level) ? classIndex : ":ID";
        for (const TItemField *field : OwnFields(level)) {
            if (!IsColumnField(*field))
                continue;
            const std::string &column = FieldNameOfClass(itemClass, field->Name);
            columns += "," + column;
            values += field->Name == itemClass->PrimaryField() ? ",:ID" : ",:" + column;
        }
        lines.push_back("    insert into " + TableNameOfClass(level) + " ( " + columns + " ) Values ( " + values +
                        " ); ");
    }

    lines.insert(lines.end(), {"", "  END ELSE", "  BEGIN", "    ID = @PKEY;", ""});
    for (TItemClass level : levels) {
        std::string assignments;
        std::string keyCondition;
        for (const TItemField *field : OwnFields(level)) {
            if (!IsColumnField(*field) || field->Name == itemClass->PrimaryField())
                continue;
            const std::string &column = FieldNameOfClass(itemClass, field->Name);
            assignments += " " + column + " = :" + column + ", ";
            if (field->Name == SecondKeyField)
                keyCondition = " AND " + column + " = :" + column;
        }
        if (assignments.empty())
            continue;
        assignments.erase(assignments.rfind(','), 1);
        lines.push_back("    Update " + TableNameOfClass(level) + " Set " + assignments + " where PKEY = :ID" +
                        keyCondition + ";");
    }
    lines.insert(lines.end(), {"", "  END", "", "  SUSPEND;", "END;"});

    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return ReplaceAll(ReplaceAll(std::move(text), "@PKEY", "PKEY"), "@BASETABLE", baseTable);
}

void TKroItemStructuresDBXpress::BuildIndexes()
{
    TItemIndexIB builder(FSession, *this);
    try {
        const std::string folder = IndexScriptFolder(FSession.Database());
        builder.SetDatabase(folder);
        builder.SetIndexScript((fs::path(folder) / "IndexScript.INI").string());
    } catch (const std::exception &) {
        // Without a readable profile the indexes stay as they are.
        return;
    }
    if (!builder.Reindex())
        return;
    KroLog("Rebuilding database indexes. ", kltDebug);
    BuildStep(FSession, "Unable to re index database. Exception=", [&](TFbTransaction &) { builder.Go(); });
}

// ---- the schema check ----

std::string SchemaGap(TKroIBSessionManager &session, const TItemClassList &classes)
{
    return session.WithTransaction([&](TFbTransaction &transaction) -> std::string {
        // System names are upper case, padded with blanks.
        const auto names = [&transaction](const char *sql) {
            std::set<std::string> found;
            TFbStatement query(transaction, sql);
            for (bool row = query.Open(transaction); row; row = query.Next())
                found.insert(UpperCase(Trim(query.Column(0).AsString())));
            return found;
        };
        const std::set<std::string> tables = names("select RDB$RELATION_NAME from RDB$RELATIONS");
        for (const char *table : {"META_", "META_F_", "ASSOC_"})
            if (!tables.contains(table))
                return std::string("table ") + table;
        const std::set<std::string> procedures = names("select RDB$PROCEDURE_NAME from RDB$PROCEDURES");
        std::map<std::string, std::string, std::less<>> entities;
        {
            TFbStatement query(transaction, "select CLASSNAME, ENTITY from META_");
            for (bool row = query.Open(transaction); row; row = query.Next())
                entities.emplace(query.Column("CLASSNAME").AsString(), query.Column("ENTITY").AsString());
        }
        for (TItemClass persisted : classes)
            for (TItemClass level = persisted; level && level->ItemClassParent(); level = level->ItemClassParent()) {
                const auto entry = entities.find(level->ClassName());
                if (entry == entities.end())
                    return "the catalogue row of " + level->ClassName();
                const std::string table = UpperCase(entry->second);
                if (!tables.contains(table))
                    return "table " + entry->second + " of " + level->ClassName();
                if (!procedures.contains("WRITE_" + table))
                    return "procedure WRITE_" + entry->second + " of " + level->ClassName();
            }
        return {};
    });
}

// ---- process-wide state ----

std::recursive_mutex &KroFrameworkLock()
{
    static std::recursive_mutex lock;
    return lock;
}

void SetFirstConnection(bool first)
{
    FirstConnection = first;
}

bool IsFirstConnection()
{
    return FirstConnection;
}

} // namespace kroshare
