#include "adminutility/ui/uListSearchDialog.h"

#include "qtplatform/uButtonText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace adminutility {

namespace {

// The filter field, which filters again after every key released in it.
class TFilterEdit : public QLineEdit {
public:
    std::function<void()> OnKeyUp;

protected:
    void keyReleaseEvent(QKeyEvent *event) override
    {
        QLineEdit::keyReleaseEvent(event);
        if (OnKeyUp)
            OnKeyUp();
    }
};

} // namespace

TListSearchDialog::TListSearchDialog(const std::string &title, std::vector<std::string> texts, QWidget *parent)
    : QDialog(parent), FTexts(std::move(texts))
{
    setWindowTitle(QString::fromStdString(title));
    resize(320, 400);
    UseLegibleButtonText(*this);

    FList = new QListWidget;
    FList->setObjectName("ListBox");
    connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { FFilter->setText(item->text()); });

    auto *filter = new TFilterEdit;
    filter->setObjectName("EditFilter");
    filter->OnKeyUp = [this] { Filter(FFilter->text().toStdString()); };
    FFilter = filter;

    auto *select = new QPushButton(QStringLiteral("Select"));
    select->setObjectName("ButtonSelect");
    connect(select, &QPushButton::clicked, this, [this] { ButtonSelectClick(); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Filter:")));
    bottom->addWidget(FFilter, 1);
    bottom->addWidget(select);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FList, 1);
    layout->addLayout(bottom);

    Filter({});
}

void TListSearchDialog::Filter(const std::string &filter)
{
    const QString wanted = QString::fromStdString(filter);
    FList->clear();
    for (const std::string &text : FTexts) {
        const QString shown = QString::fromStdString(text);
        if (wanted.isEmpty() || shown.contains(wanted, Qt::CaseInsensitive))
            FList->addItem(shown);
    }
}

void TListSearchDialog::ButtonSelectClick()
{
    FValue = FFilter->text().toStdString();
    accept();
}

} // namespace adminutility
