#include "KroShare/uKroItemAssociations.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroIBSessionManager.h"
#include "KroShare/uKroItemStructures.h"
#include "KroShare/uKroLog.h"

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
    std::lock_guard guard(KroFrameworkLock());
    try {
        if (FSession.TableExists("ASSOC_"))
            return;
        TFbTransaction transaction(FSession.Attachment());
        transaction.ExecuteImmediate(CreateTable);
        transaction.ExecuteImmediate("CREATE INDEX IDX_ASSOC_CMF ON ASSOC_ (Class,Master,Field)");
        transaction.ExecuteImmediate("CREATE INDEX IDX_ASSOC_ASCHILD ON ASSOC_ (FClass,Detail)");
        transaction.Commit();
    } catch (const std::exception &e) {
        KroLog(std::string("Unable to create table ASSOC_. Exception = ") + e.what(), kltError);
        throw;
    }
}

TKroItemAssociationsDBXpress::~TKroItemAssociationsDBXpress() = default;

TFbStatement &TKroItemAssociationsDBXpress::Statement(std::unique_ptr<TFbStatement> &statement, const char *sql)
{
    if (!statement)
        statement = FSession.NewQuery(sql);
    return *statement;
}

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
    select.Close();
}

void TKroItemAssociationsDBXpress::UpdateAssociations(TItemClass ownerClass, int ownerKey, const TIntegerList &keys,
                                                      TItemClass detailClass, std::string_view fieldName)
{
    const int classIndex = ClassIndex(ownerClass);
    const int fieldIndex = FStructures.IndexOfItemClassField(ownerClass, fieldName);
    TFbTransaction &transaction = FSession.Transaction();
    TFbStatement &remove = Statement(
        FDelete, "DELETE FROM ASSOC_ WHERE (CLASS = :CLASS and MASTER = :MASTER and FIELD = :FIELD)");
    remove.SetParam("CLASS", TVariant(classIndex));
    remove.SetParam("MASTER", TVariant(ownerKey));
    remove.SetParam("FIELD", TVariant(fieldIndex));
    remove.Execute(transaction);
    if (keys.Count() == 0)
        return;
    TFbStatement &insert = Statement(
        FInsert, "INSERT INTO ASSOC_ (CLASS,MASTER,FIELD,FCLASS,DETAIL) VALUES (:CLASS,:MASTER,:FIELD,:FCLASS,:DETAIL)");
    insert.SetParam("CLASS", TVariant(classIndex));
    insert.SetParam("MASTER", TVariant(ownerKey));
    insert.SetParam("FIELD", TVariant(fieldIndex));
    insert.SetParam("FCLASS", TVariant(ClassIndex(detailClass)));
    for (int i = 0; i < keys.Count(); ++i) {
        insert.SetParam("DETAIL", TVariant(keys.Get(i)));
        insert.Execute(transaction);
    }
}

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
