/*
 * Keeps the links between owner records and their details as rows of ASSOC_, read and written per
 * owner and field. The constructor makes sure the table exists; after that the methods run in the
 * session's current transaction, so their changes stand or fall with the caller's other work. Each
 * SQL statement is prepared on first use and kept for later calls. UpdateAssociations reads the
 * stored rows through GetAssociations and then chooses between changing single rows and rewriting
 * the whole field.
 */
#include "KroShare/uKroItemAssociations.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroIBSessionManager.h"
#include "KroShare/uKroItemStructures.h"
#include "KroShare/uKroLog.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <vector>

namespace kroshare {

namespace {

constexpr const char *CreateTable = "CREATE TABLE ASSOC_ (\r\n"
                                    "  Master Integer not null , \r\n"
                                    "  Detail Integer not null , \r\n"
                                    "  Class  SmallInt not null , \r\n"
                                    "  Field SmallInt not null , \r\n"
                                    "  FClass SmallInt not null ) ";

} // namespace

TKroItemAssociationsDBXpress::TKroItemAssociationsDBXpress(TKroItemStructures &structures,
                                                           TKroIBSessionManager &session)
    : FStructures(structures), FSession(session)
{
    // Keeps two threads of this process from both finding the table missing and both trying to
    // create it.
    std::lock_guard guard(KroFrameworkLock());
    try {
        if (FSession.TableExists("ASSOC_"))
            return;
        // Committed here because the later queries run in the session's own transaction, which
        // needs the table to exist already.
        TFbTransaction transaction(FSession.Attachment());
        transaction.ExecuteImmediate(CreateTable);
        // Serves the lookups by owner and field; the second index serves the search by owned
        // record in RemoveAssociations.
        transaction.ExecuteImmediate("CREATE INDEX IDX_ASSOC_CMF ON ASSOC_ (Class,Master,Field)");
        transaction.ExecuteImmediate("CREATE INDEX IDX_ASSOC_ASCHILD ON ASSOC_ (FClass,Detail)");
        transaction.Commit();
    } catch (const std::exception &e) {
        KroLog(std::string("Unable to create table ASSOC_. Exception = ") + e.what(), kltError);
        throw;
    }
}

// Defined here rather than in the header, where TFbStatement is only declared and a unique_ptr
// could not delete it.
TKroItemAssociationsDBXpress::~TKroItemAssociationsDBXpress() = default;

// The text counts only on the first call for a given member, so a member must always be passed
// with the same SQL.
TFbStatement &TKroItemAssociationsDBXpress::Statement(std::unique_ptr<TFbStatement> &statement, const char *sql)
{
    if (!statement)
        statement = FSession.NewQuery(sql);
    return *statement;
}

// Rows are stored under the index of the base class, so a record is found whether the caller names
// its own class or the base.
int TKroItemAssociationsDBXpress::ClassIndex(TItemClass itemClass) const
{
    return FStructures.IndexOfItemClass(itemClass->BaseClass());
}

void TKroItemAssociationsDBXpress::GetAssociations(TItemClass ownerClass, int ownerKey, TIntegerList &keys,
                                                   std::string_view fieldName)
{
    keys.Clear();
    TFbStatement &select = Statement(
        FSelect, "SELECT * FROM ASSOC_ WHERE Class = :CLASS and Master = :Master and Field = :Field ");
    select.SetParam("CLASS", TVariant(ClassIndex(ownerClass)));
    select.SetParam("Master", TVariant(ownerKey));
    select.SetParam("Field", TVariant(FStructures.IndexOfItemClassField(ownerClass, fieldName)));
    TFbTransaction &transaction = FSession.Transaction();
    for (bool row = select.Open(transaction); row; row = select.Next())
        keys.Add(static_cast<std::int32_t>(select.Column("DETAIL").AsInteger()));
    // The statement is kept for the next call, so its cursor is closed once the rows are read.
    select.Close();
}

// With 5, 7, 9 stored and 5, 9, 11 wanted, kept is 5, 9 and leads the new list, so only 7 is
// deleted and 11 inserted. With 9, 5 wanted, kept is 5, 9 in stored order, which does not match,
// so all rows are deleted and 9, 5 inserted.
void TKroItemAssociationsDBXpress::UpdateAssociations(TItemClass ownerClass, int ownerKey, const TIntegerList &keys,
                                                      TItemClass detailClass, std::string_view fieldName)
{
    const int classIndex = ClassIndex(ownerClass);
    const int fieldIndex = FStructures.IndexOfItemClassField(ownerClass, fieldName);
    TFbTransaction &transaction = FSession.Transaction();
    TIntegerList stored;
    GetAssociations(ownerClass, ownerKey, stored, fieldName);
    std::vector<std::int32_t> wanted;
    for (int i = 0; i < keys.Count(); ++i)
        wanted.push_back(keys.Get(i));

    // A list saved again mostly keeps its rows and gains a few at its end (a
    // record's states): only the rows that go are deleted and only the new
    // ones inserted. Rows come back in the order they were stored, so this
    // holds only when the kept rows lead the new list in their stored order;
    // any other change rewrites the field's rows.
    std::vector<std::int32_t> kept, removed;
    // Counts how often each key is still wanted, so duplicates are matched one for one.
    std::map<std::int32_t, int> unmatched;
    for (const std::int32_t key : wanted)
        ++unmatched[key];
    for (int i = 0; i < stored.Count(); ++i) {
        const std::int32_t key = stored.Get(i);
        if (auto found = unmatched.find(key); found != unmatched.end() && found->second > 0) {
            --found->second;
            kept.push_back(key);
        } else
            removed.push_back(key);
    }
    // Each kept key uses up one wanted key, so first() never reaches past the end. The second test
    // is needed because the delete goes by DETAIL: with 5, 5 stored and 5 wanted, removing one 5
    // would delete both rows.
    const bool byDifference = std::ranges::equal(kept, std::span(wanted).first(kept.size())) &&
                              std::ranges::none_of(removed, [&](std::int32_t key) {
                                  return std::ranges::find(kept, key) != kept.end();
                              });
    // A view into `wanted`, which must not change from here on.
    std::span<const std::int32_t> added(wanted);
    if (byDifference) {
        TFbStatement &remove = Statement(FDeleteOne, "DELETE FROM ASSOC_ WHERE (CLASS = :CLASS and MASTER = :MASTER "
                                                     "and FIELD = :FIELD and DETAIL = :DETAIL)");
        remove.SetParam("CLASS", TVariant(classIndex));
        remove.SetParam("MASTER", TVariant(ownerKey));
        remove.SetParam("FIELD", TVariant(fieldIndex));
        // One delete removes every row with that key, so the set runs it once per distinct key.
        for (const std::int32_t key : std::set<std::int32_t>(removed.begin(), removed.end())) {
            remove.SetParam("DETAIL", TVariant(key));
            remove.Execute(transaction);
        }
        // The kept rows are already stored, so only the tail after them is inserted. An unchanged
        // list leaves nothing to write.
        added = added.subspan(kept.size());
    } else {
        TFbStatement &remove = Statement(
            FDelete, "DELETE FROM ASSOC_ WHERE (CLASS = :CLASS and MASTER = :MASTER and FIELD = :FIELD)");
        remove.SetParam("CLASS", TVariant(classIndex));
        remove.SetParam("MASTER", TVariant(ownerKey));
        remove.SetParam("FIELD", TVariant(fieldIndex));
        remove.Execute(transaction);
    }
    if (added.empty())
        return;
    TFbStatement &insert = Statement(
        FInsert, "INSERT INTO ASSOC_ (CLASS,MASTER,FIELD,FCLASS,DETAIL) VALUES (:CLASS,:MASTER,:FIELD,:FCLASS,:DETAIL)");
    insert.SetParam("CLASS", TVariant(classIndex));
    insert.SetParam("MASTER", TVariant(ownerKey));
    insert.SetParam("FIELD", TVariant(fieldIndex));
    // Records the class of the details, by which RemoveAssociations later finds the rows where a
    // record is the owned side.
    insert.SetParam("FCLASS", TVariant(ClassIndex(detailClass)));
    // Only DETAIL changes between executions; the loop relies on the other parameters keeping
    // their values.
    for (const std::int32_t key : added) {
        insert.SetParam("DETAIL", TVariant(key));
        insert.Execute(transaction);
    }
}

// Both halves of the condition use the same class index and key, since the record may be owner in
// some rows and detail in others. Only links are deleted, not the records at their other end.
void TKroItemAssociationsDBXpress::RemoveAssociations(TItemClass itemClass, int key)
{
    const int classIndex = ClassIndex(itemClass);
    TFbStatement &remove = Statement(FRemove, "DELETE FROM ASSOC_ WHERE (CLASS = :CLASS and MASTER = :MASTER) or "
                                              "(FCLASS = :FCLASS and DETAIL = :DETAIL)");
    remove.SetParam("CLASS", TVariant(classIndex));
    remove.SetParam("MASTER", TVariant(key));
    remove.SetParam("FCLASS", TVariant(classIndex));
    remove.SetParam("DETAIL", TVariant(key));
    remove.Execute(FSession.Transaction());
}

} // namespace kroshare
