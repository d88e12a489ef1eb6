/*
 * Fills a check list and reads the choice back; the string number travels under Qt::UserRole,
 * which both functions must share.
 */
#include "client/reporting/uStringCheckList.h"

#include <QListWidget>


void AddStringEntry(QListWidget &list, const std::string &text, int stringNumber)
{
    // Passing the list appends the item and makes the list its owner.
    auto *item = new QListWidgetItem(QString::fromStdString(text), &list);
    item->setData(Qt::UserRole, stringNumber);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
}

TIntegerList CheckedStrings(const QListWidget &list)
{
    TIntegerList numbers;
    for (int i = 0; i < list.count(); ++i)
        if (const QListWidgetItem *item = list.item(i); item->checkState() == Qt::Checked)
            numbers.Add(item->data(Qt::UserRole).toInt());
    return numbers;
}
