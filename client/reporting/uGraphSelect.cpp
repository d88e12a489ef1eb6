/*
 * Builds a small dialog with one drop-down list and lets GetGraph run it modally, turning the
 * chosen entry's index into a chart number.
 */
#include "client/reporting/uGraphSelect.h"

#include "client/foundation/uKroPostFree.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TGraphSelect::TGraphSelect(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("GraphSelect"));
    lbTitle->setText(QStringLiteral("Graph Select"));
    resize(328, 152);

    auto *body = new QVBoxLayout(pnBody);
    body->setContentsMargins(20, 20, 20, 20);
    ComboBoxChartNumber = new QComboBox(pnBody);
    ComboBoxChartNumber->setObjectName(QStringLiteral("ComboBoxChartNumber"));
    ComboBoxChartNumber->setEditable(false);
    ComboBoxChartNumber->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { min-height: 16px; }"));
    body->addWidget(ComboBoxChartNumber);
    body->addStretch(1);

    Button1 = AddCommandButton(QStringLiteral("Ok"), "Button1");
    // Pressing Enter accepts the preselected chart.
    Button1->setDefault(true);
    ButtonCancel = AddCommandButton(QStringLiteral("Cancel"), "ButtonCancel");
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TGraphSelect::GetGraph(int count)
{
    // No parent: a window that closed before the deferred free would free
    // the dialog first. Freed after the modal loop's last messages, whatever
    // the outcome.
    auto *dialog = new TGraphSelect(nullptr);
    // A local object's destructor covers both returns and an exception. The return value is
    // computed before it runs, so the combo box can still be read.
    struct TRelease {
        TGraphSelect *Dialog;
        ~TRelease() { PostFree(Dialog); }
    } release{dialog};
    dialog->ComboBoxChartNumber->clear();
    for (int number = 1; number <= count; ++number)
        dialog->ComboBoxChartNumber->addItem(QStringLiteral("Chart %1").arg(number));
    dialog->ComboBoxChartNumber->setCurrentIndex(0);
    if (dialog->exec() != QDialog::Accepted)
        return -1;
    // Indexes start at 0 and charts at 1: the third entry, index 2, gives 3. With a count of 0 the
    // box is empty, its index is -1 and Ok gives 0.
    return dialog->ComboBoxChartNumber->currentIndex() + 1;
}
