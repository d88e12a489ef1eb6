/*
 * Lets the operator pick a system by typing part of its name. The constructor copies names and IDs
 * out of the cache into FSelection; from then on typing only refills the visible list from that
 * copy, and changes to the cache do not reach an open dialog. Choose stores the ID and accepts,
 * and SelectR3300 wraps the whole exchange in one call.
 */
#include "client/foundation/uCvR3300Lookup.h"

#include "client/foundation/uCvR3300GuiMgr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TCvR3300Lookup::TCvR3300Lookup(const std::string &excludedName, QWidget *parent)
    : TVeltoDialog(parent), FMatch(new QLineEdit(pnBody)), FItems(new QListWidget(pnBody)),
      FSelect(new QPushButton(QStringLiteral("OK"), pnCommands)),
      FCancel(new QPushButton(QStringLiteral("Cancel"), pnCommands))
{
    setWindowTitle(QStringLiteral("Velto"));
    setModal(true);
    lbTitle->setText(QStringLiteral("Find System"));
    FMatch->setObjectName(QStringLiteral("eMatch"));
    FItems->setObjectName(QStringLiteral("lbItems"));
    FSelect->setObjectName(QStringLiteral("btnSelect"));
    FCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Enter System Name:"), pnBody));
    top->addWidget(FMatch, 1);
    auto *body = new QVBoxLayout(pnBody);
    body->setContentsMargins(8, 8, 8, 8);
    body->addLayout(top);
    body->addWidget(FItems, 1);
    FCommandsLayout->addWidget(FSelect);
    FCommandsLayout->addWidget(FCancel);
    FSelect->setDefault(true);
    resize(320, 360);

    // The excluded name must match exactly, case included: "North" does not exclude "north".
    for (const TCvR3300 *r3300 : TCvR3300GuiMgr::Singleton().GetR3300s().Records())
        if (r3300->GetSiteName() != excludedName)
            FSelection.emplace_back(QString::fromStdString(r3300->GetSiteName()), r3300->GetR3300ID());
    // Names that differ only in case compare equal and keep the cache's order.
    std::ranges::stable_sort(FSelection, [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    ShowMatching({});
    // Only the opening list gets a preselected row; after typing, several matches need a click
    // before OK is enabled.
    if (FItems->count() > 0)
        FItems->setCurrentRow(0);
    UpdateSelectEnabled();

    connect(FMatch, &QLineEdit::textChanged, this, [this](const QString &text) {
        ShowMatching(text);
        UpdateSelectEnabled();
    });
    connect(FItems, &QListWidget::itemSelectionChanged, this, [this] { UpdateSelectEnabled(); });
    connect(FItems, &QListWidget::itemDoubleClicked, this, [this] {
        if (FSelect->isEnabled())
            Choose();
    });
    connect(FSelect, &QPushButton::clicked, this, [this] { Choose(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCvR3300Lookup::ShowMatching(const QString &text)
{
    FItems->clear();
    const QString wanted = text.toUpper();
    for (const auto &[name, id] : FSelection)
        if (wanted.isEmpty() || name.toUpper().contains(wanted)) {
            // Constructing the entry with the list as parent appends it and makes the list its
            // owner, so clear() frees it.
            auto *entry = new QListWidgetItem(name, FItems);
            entry->setData(Qt::UserRole, id);
        }
}

void TCvR3300Lookup::UpdateSelectEnabled()
{
    // A single match needs no selection: typing until one name is left enables OK, the default
    // button, for Enter.
    FSelect->setEnabled(FItems->count() == 1 || !FItems->selectedItems().isEmpty());
}

void TCvR3300Lookup::Choose()
{
    // The current entry can be unselected, hence the extra check when several are listed.
    const QListWidgetItem *chosen = FItems->count() == 1 ? FItems->item(0) : FItems->currentItem();
    if (!chosen || (FItems->count() != 1 && !chosen->isSelected()))
        return;
    FResult = chosen->data(Qt::UserRole).toInt();
    accept();
}

bool SelectR3300(int &id, const std::string &excludedName)
{
    TCvR3300Lookup lookup(excludedName);
    if (lookup.exec() != QDialog::Accepted)
        return false;
    id = lookup.ResultR3300ID();
    return true;
}
