#include "KroShare/uKroItemTableAccess.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroIBSessionManager.h"
#include "KroShare/uKroItemFilter.h"
#include "KroShare/uKroItemStructures.h"

namespace kroshare {

namespace {

// A level that declares a field named PKEY2 is keyed by it as well.
const TItemField *Pkey2Field(TItemClass itemClass)
{
    const TItemField *field = itemClass->FindField("PKEY2");
    return field && field->DeclaringClass == itemClass ? field : nullptr;
}

} // namespace

TKroItemTableAccessDBXpress::TKroItemTableAccessDBXpress(TKroItemStructures &structures,
                                                         TKroIBSessionManager &session,
                                                         TKroItemAssociationsDBXpress &associations)
    : FStructures(structures), FSession(session), FAssociations(associations)
{
}

TKroItemTableAccessDBXpress::~TKroItemTableAccessDBXpress() = default;

TItemClassSQL &TKroItemTableAccessDBXpress::ClassSQL(TItemClass itemClass)
{
    TItemClassSQL &sql = FClassSQL[itemClass];
    if (sql.Select)
        return sql;
    const std::string &table = FStructures.TableNameOfClass(itemClass);
    const std::string &key = FStructures.FieldNameOfClass(itemClass, itemClass->PrimaryField());
    std::string select = "SELECT * from " + table + " where " + key + " = :" + key;
    std::string remove = "Delete From " + table + " where " + key + " = :ID";
    if (const TItemField *pkey2 = Pkey2Field(itemClass)) {
        sql.Pkey2Column = FStructures.FieldNameOfClass(itemClass, pkey2->Name);
        select += " and " + sql.Pkey2Column + " = :" + sql.Pkey2Column;
        remove += " and " + sql.Pkey2Column + " = :ID2";
    }
    std::string parameters;
    for (const TItemField &field : itemClass->Fields()) {
        if (field.Kind == TFieldKind::Class)
            continue;
        if (!parameters.empty())
            parameters += ',';
        parameters += "  :" + FStructures.FieldNameOfClass(itemClass, field.Name);
    }
    sql.Select = FSession.NewQuery(select);
    sql.Rows = FSession.NewQuery("Select * from " + table);
    sql.Delete = FSession.NewQuery(remove);
    sql.Write = FSession.NewQuery("SELECT ID FROM WRITE_" + table + "(" + parameters + ")");
    return sql;
}

void TKroItemTableAccessDBXpress::ActivateClassLevel(TItemClass itemClass)
{
    if (itemClass == FActiveClass)
        return;
    FActiveClass = itemClass;
    FActive = itemClass ? &ClassSQL(itemClass) : nullptr;
    FReadCursor = nullptr;
}

bool TKroItemTableAccessDBXpress::SeekKey(int key, int key2)
{
    TFbStatement &select = *FActive->Select;
    select.Close();
    select.SetParam(FStructures.FieldNameOfClass(FActiveClass, FActiveClass->PrimaryField()), TVariant(key));
    if (!FActive->Pkey2Column.empty())
        select.SetParam(FActive->Pkey2Column, TVariant(key2));
    FReadCursor = &select;
    return select.Open(FSession.Transaction());
}

void TKroItemTableAccessDBXpress::CloseKey()
{
    if (FActive)
        FActive->Select->Close();
}

TItemClass TKroItemTableAccessDBXpress::GetDerivedClass()
{
    return FStructures.ItemClassOfIndex(static_cast<int>(FReadCursor->Column("DERIVED_").AsInteger()));
}

bool TKroItemTableAccessDBXpress::First()
{
    FReadCursor = FActive->Rows.get();
    return FReadCursor->Open(FSession.Transaction());
}

bool TKroItemTableAccessDBXpress::Next()
{
    return FReadCursor && FReadCursor->Next();
}

bool TKroItemTableAccessDBXpress::Eof() const
{
    return !FReadCursor || FReadCursor->Eof();
}

void TKroItemTableAccessDBXpress::Close()
{
    if (FReadCursor)
        FReadCursor->Close();
}

TVariant TKroItemTableAccessDBXpress::ReadValue(std::string_view fieldName) const
{
    return FReadCursor->Column(FStructures.FieldNameOfClass(FActiveClass, fieldName));
}

void TKroItemTableAccessDBXpress::Delete()
{
    TFbStatement &select = *FActive->Select;
    if (FReadCursor != &select || select.Eof())
        return;
    TFbStatement &remove = *FActive->Delete;
    remove.SetParam("ID", select.Column(FStructures.FieldNameOfClass(FActiveClass, FActiveClass->PrimaryField())));
    if (!FActive->Pkey2Column.empty())
        remove.SetParam("ID2", select.Column(FActive->Pkey2Column));
    remove.Execute(FSession.Transaction());
}

// " where <conditions><order>"; a filter that only sorts selects every row.
std::string TKroItemTableAccessDBXpress::WhereText(TItemClass itemClass, const TKroItemFilter &filter) const
{
    const auto columnOf = [this](TItemClass level, std::string_view field) {
        return FStructures.FieldNameOfClass(level, field);
    };
    const std::string where = FilterWhereClause(filter, itemClass, columnOf);
    return (where.empty() ? std::string() : " where " + where) + FilterOrderClause(filter, itemClass, columnOf);
}

void TKroItemTableAccessDBXpress::SetRowQuery(TItemClass itemClass, const TKroItemFilter &filter)
{
    ActivateClassLevel(itemClass);
    FReadCursor = nullptr;
    FActive->Rows = FSession.NewQuery("select * from " + FStructures.TableNameOfClass(itemClass) +
                                      WhereText(itemClass, filter));
    BindFilter(filter, itemClass, *FActive->Rows);
}

void TKroItemTableAccessDBXpress::GetKeyQuery(TIntegerList &keys, TItemClass itemClass, const TKroItemFilter &filter)
{
    const std::string &key = FStructures.FieldNameOfClass(itemClass, itemClass->PrimaryField());
    const std::unique_ptr<TFbStatement> query = FSession.NewQuery(
        "select " + key + " ID from " + FStructures.TableNameOfClass(itemClass) + WhereText(itemClass, filter));
    BindFilter(filter, itemClass, *query);
    TFbTransaction &transaction = FSession.Transaction();
    for (bool row = query->Open(transaction); row; row = query->Next())
        keys.Add(static_cast<std::int32_t>(query->Column("ID").AsInteger()));
}

void TKroItemTableAccessDBXpress::ExecSQLUpdate(const std::string &sql, const TFbParams &params)
{
    const std::unique_ptr<TFbStatement> query = FSession.NewQuery(sql);
    query->SetParams(params);
    query->Execute(FSession.Transaction());
}

TVariant TKroItemTableAccessDBXpress::ExecSQLAggregate(const std::string &sql, const TFbParams &params)
{
    const std::unique_ptr<TFbStatement> query = FSession.NewQuery(sql);
    query->SetParams(params);
    if (!query->Open(FSession.Transaction()))
        return TVariant();
    return query->Column(0);
}

void TKroItemTableAccessDBXpress::WriteItem(TItem &item)
{
    const TItemClass itemClass = item.ItemClass();
    TFbStatement &write = *ClassSQL(itemClass).Write;
    for (const TItemField &field : itemClass->Fields()) {
        if (field.Kind == TFieldKind::Class)
            continue;
        const TVariant value = field.Get(item);
        const std::string &column = FStructures.FieldNameOfClass(itemClass, field.Name);
        if (value.Type() == TVariant::TType::Boolean)
            write.SetParam(column, TVariant(value.AsBoolean() ? "Y" : "N"));
        else
            write.SetParam(column, value);
    }
    TFbTransaction &transaction = FSession.Transaction();
    write.Open(transaction);
    const int key = static_cast<int>(write.Column("ID").AsInteger());
    write.Close();
    if (key != item.GetPrimaryKey())
        item.SetPrimaryKey(key);
}

} // namespace kroshare
