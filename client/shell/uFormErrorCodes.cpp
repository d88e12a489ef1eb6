#include "client/shell/uFormErrorCodes.h"

#include "client/shell/uShellPictures.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

QTreeWidget *NewTree(QWidget *parent, const char *name)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setColumnCount(2);
    tree->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Description")});
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->header()->setStretchLastSection(true);
    tree->setColumnWidth(0, 160);
    return tree;
}

} // namespace

TFormErrorCodes::TFormErrorCodes(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Error Codes"));
    ShowTitleBar(QStringLiteral("Error code descriptions"), ErrorCodesPicture(32));
    setModal(false);

    auto *body = new QVBoxLayout(pnBody);
    body->setContentsMargins(8, 8, 8, 8);
    pcErrorCodes = new QTabWidget(pnBody);
    pcErrorCodes->setObjectName(QStringLiteral("pcErrorCodes"));
    vstTarvik = NewTree(pcErrorCodes, "vstTarvik");
    vstController = NewTree(pcErrorCodes, "vstController");
    pcErrorCodes->addTab(vstTarvik, QStringLiteral("Tarvik / R3400"));
    pcErrorCodes->addTab(vstController, QStringLiteral("Controller"));
    body->addWidget(pcErrorCodes);

    bnClose = new QPushButton(QStringLiteral("Close"), pnCommands);
    bnClose->setObjectName(QStringLiteral("bnClose"));
    FCommandsLayout->addWidget(bnClose);
    connect(bnClose, &QPushButton::clicked, this, &QWidget::close);
    resize(560, 480);

    ListModel(*vstTarvik, "R3300");
    ListModel(*vstController, "R3302");
}

void TFormErrorCodes::ListModel(QTreeWidget &tree, std::string_view model)
{
    tree.clear();
    QFont bold = tree.font();
    bold.setBold(true);
    std::vector<std::string> groups;
    FErrorCodes.ListGroups(model, groups);
    for (const std::string &group : groups) {
        auto *groupRow = new QTreeWidgetItem(&tree, {QString::fromStdString(group), QString()});
        groupRow->setFont(0, bold);
        std::vector<std::string> codes;
        FErrorCodes.ListErrorCodes(group, codes);
        for (const std::string &code : codes)
            new QTreeWidgetItem(&tree, {QString::fromStdString(code),
                                        QString::fromStdString(FErrorCodes.GetErrorDescription(model, code))});
    }
}
