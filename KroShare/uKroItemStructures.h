#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uSchemaPolicy.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kroshare {

class TFbTransaction;
class TKroIBSessionManager;
class TItemClassStructures;
class TItemFieldStructures;

// The catalogue of one connection: which record class and which field went
// to which table and column. Class rows come from "META_", field rows from
// "META_F_". Lookups for a class that has no row of its own answer for its
// nearest catalogued ancestor. Names compare exactly.
//
// Not thread-safe: it belongs to its connection's thread; loading it runs
// under the framework lock.
class TKroItemStructures {
public:
    virtual ~TKroItemStructures();
    TKroItemStructures(const TKroItemStructures &) = delete;
    TKroItemStructures &operator=(const TKroItemStructures &) = delete;

    int ClassCount() const;
    // The registered record class of the index-th class row, in catalogue order.
    TItemClass ItemClass(int index) const;
    // The class index ("CLASSIDX"); "<top-level class> does not have a reference ".
    int IndexOfItemClass(TItemClass itemClass) const;
    // The registered class whose row carries the class index; nullptr when none does.
    TItemClass ItemClassOfIndex(int classIndex) const;
    // "<top-level class> does not have a field reference of <name>" when the
    // class and its ancestors have no such field row.
    int IndexOfItemClassField(TItemClass itemClass, std::string_view fieldName) const;
    std::string ItemClassFieldOfIndex(TItemClass itemClass, int fieldIndex) const;
    // "<top-level class> does not have a reference".
    const std::string &TableNameOfClass(TItemClass itemClass) const;
    const std::string &FieldNameOfClass(TItemClass itemClass, std::string_view fieldName) const;

    const TItemClassStructures &ClassStructures() const;
    const TItemFieldStructures &FieldStructures() const;

protected:
    TKroItemStructures();

    struct TMaps;
    std::unique_ptr<TItemClassStructures> FClasses;
    std::unique_ptr<TItemFieldStructures> FFields;
    std::unique_ptr<TMaps> FMaps;
};

// The catalogue as a connection loads it. The process's first connection
// reads "META_"/"META_F_", builds what is missing (catalogue tables, class
// tables, generators, key and write procedures), honours the rebuild request
// of "krosystem", runs the index profile and keeps a process copy; every
// later connection copies the process copy and touches no schema. Under a
// waiting policy the first connection builds and changes nothing: it waits
// until the schema of every class is there (SchemaGap), then reads the
// catalogue.
class TKroItemStructuresDBXpress : public TKroItemStructures {
public:
    // `session` and `classes` must outlive the catalogue.
    TKroItemStructuresDBXpress(TKroIBSessionManager &session, const TItemClassList &classes,
                               TSchemaPolicy schema = {});

    // The text of the class's write procedure ("CREATE" or "ALTER").
    std::string BuildWriteProcedure(TItemClass itemClass);

private:
    void LoadStructure();
    // Under a waiting policy: returns once SchemaGap finds nothing missing,
    // raises once the policy's time-out has passed.
    void AwaitSchema();
    void BuildMeta();
    void ReadKroSystem();
    void ClearKroSystem();
    void BuildClassLevelData(TItemClass itemClass);
    void LoadClassLevelData(TItemClass itemClass, TFbTransaction &transaction);
    void CatalogueNewClass(TItemClass itemClass, TFbTransaction &transaction);
    void AddClassRow(int key, const std::string &className, int classIndex, std::string table, int version);
    void AddFieldRow(int key, const std::string &fieldName, int fieldIndex, std::string column, int classKey);
    void BuildClassLevelTable(TItemClass itemClass);
    std::string CreateTableText(TItemClass itemClass) const;
    void BuildIndexes();

    // Constant after construction.
    TKroIBSessionManager &FSession;
    const TItemClassList &FPersistedClasses;
    const TSchemaPolicy FSchema;
    // Used while loading, under the framework lock.
    bool FRebuildProcedures = false;
};

// The first part of the schema of `classes` that the database lacks, as
// "table ASSOC_", "the catalogue row of TReportItem", "table C_47 of
// TReportItem" or "procedure WRITE_C_47 of TReportItem" (for each class and
// its ancestors); empty when every part is there. Reads the system tables
// and the catalogue in a transaction of its own.
std::string SchemaGap(TKroIBSessionManager &session, const TItemClassList &classes);

// The framework lock: one process-wide re-entrant lock held while a
// connection is built, the catalogue is loaded or built, and keys are drawn.
// It guards the process copy of the catalogue and keeps schema changes of
// concurrent first connections apart.
std::recursive_mutex &KroFrameworkLock();

// The next connection is the process's first: it reads and builds the
// schema. InitializeDBAccess sets this; the connection factory clears it
// after a connection has been made (an atomic flag: any thread).
void SetFirstConnection(bool first);
bool IsFirstConnection();

} // namespace kroshare
