/*
 * Builds a small modal form with two line edits and an OK and Cancel pair, and hands back what was
 * typed. The constructor fills the title edit with a built-in default, which the caller may
 * replace through SetDefaultTitle before showing the dialog. The buttons only end the dialog with
 * accept or reject. The getters read the edits directly, so the caller must check the dialog's
 * result itself and read the texts before freeing it.
 */
#include "client/reporting/uStatusDetailedReportTitleDialog.h"

#include "client/reporting/uReportGlyphs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int DialogWidth = 422;
constexpr int DialogHeight = 278;
constexpr int EditWidth = 369;
constexpr int ButtonWidth = 106;
constexpr int ButtonHeight = 26;
const char *const DefaultTitle = "String Detail Report";

} // namespace

TStatusDetailedReportTitleDialog::TStatusDetailedReportTitleDialog(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Velto"));
    ShowTitleBar(QString::fromLatin1(DefaultTitle), ReportTypeGlyph(0, 37));

    auto *body = new QVBoxLayout(pnBody);
    body->setContentsMargins(24, 16, 24, 16);
    body->setSpacing(4);
    // Edits stack in the order of the calls, each under its own caption. The object name lets the
    // edit be found by name, and the buddy ties the caption to it.
    const auto addEdit = [this, body](const QString &caption, const char *name) {
        auto *label = new QLabel(caption, pnBody);
        body->addWidget(label);
        auto *edit = new QLineEdit(pnBody);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumWidth(EditWidth);
        label->setBuddy(edit);
        body->addWidget(edit);
        body->addSpacing(12);
        return edit;
    };
    EditReportDetailTitle = addEdit(QStringLiteral("Title:"), "EditReportDetailTitle");
    EditReportDetailTitle->setText(QString::fromLatin1(DefaultTitle));
    EditReportDetailUser = addEdit(QStringLiteral("User name:"), "EditReportDetailUser");
    body->addStretch(1);

    bnOk = AddCommandButton(QStringLiteral("OK"), "bnOk");
    bnCancel = AddCommandButton(QStringLiteral("Cancel"), "bnCancel");
    for (QPushButton *button : {bnOk, bnCancel})
        button->setFixedSize(ButtonWidth, ButtonHeight);
    // A dialog has one default button: Enter gives OK, Escape Cancel.
    bnOk->setDefault(true);
    // Accepts without looking at the texts, so an empty title or user name reaches the caller as
    // an empty string.
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    // The close box and Escape reject as Cancel does.
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(DialogWidth, DialogHeight);
}

void TStatusDetailedReportTitleDialog::SetDefaultTitle(const std::string &text)
{
    EditReportDetailTitle->setText(QString::fromStdString(text));
    // With everything selected, the first key typed replaces the suggested title.
    EditReportDetailTitle->selectAll();
}

std::string TStatusDetailedReportTitleDialog::GetReportTitle() const
{
    return EditReportDetailTitle->text().toStdString();
}

std::string TStatusDetailedReportTitleDialog::GetReportUser() const
{
    return EditReportDetailUser->text().toStdString();
}
