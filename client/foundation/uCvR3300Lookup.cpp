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
    : QDialog(parent), FTitle(new QLabel(QStringLiteral("Find System"), this)), FMatch(new QLineEdit(this)),
      FItems(new QListWidget(this)), FSelect(new QPushButton(QStringLiteral("OK"), this)),
      FCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Velto"));
    setModal(true);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);
    QFont titleFont = font;
    titleFont.setBold(true);
    FTitle->setFont(titleFont);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Enter System Name:"), this));
    top->addWidget(FMatch, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FSelect);
    buttons->addWidget(FCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FTitle);
    layout->addLayout(top);
    layout->addWidget(FItems, 1);
    layout->addLayout(buttons);
    FSelect->setDefault(true);

    for (const TCvR3300 *r3300 : TCvR3300GuiMgr::Singleton().GetR3300s().Records())
        if (r3300->GetSiteName() != excludedName)
            FSelection.emplace_back(QString::fromStdString(r3300->GetSiteName()), r3300->GetR3300ID());
    std::ranges::stable_sort(FSelection, [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    ShowMatching({});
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
            auto *entry = new QListWidgetItem(name, FItems);
            entry->setData(Qt::UserRole, id);
        }
}

void TCvR3300Lookup::UpdateSelectEnabled()
{
    FSelect->setEnabled(FItems->count() == 1 || !FItems->selectedItems().isEmpty());
}

void TCvR3300Lookup::Choose()
{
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
