/*
 * Turns two lists of device input counts into four lines of text and asks the user to apply or
 * cancel. Two fixed tables decide which measurement types appear, in which order and under which
 * word. ShowConfiguration copies the lists and refills the labels through StringsLine and
 * BlocksLine, which share one formatting template.
 */
#include "client/settings/uFormConfigurationDisplay.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Links a measurement type, the key in a count list, to the word printed after its count.
struct TCountedKind {
    int MeasurementType;
    const char *Word;
};

// Table order is display order, not numeric order of the types.
constexpr TCountedKind StringKinds[] = {
    {3, "Strings"}, {4, "String Currents"}, {2, "Ambient Temperatures"}, {10, "Humidity"}};
constexpr TCountedKind BlockKinds[] = {{1, "Block Voltages"}, {7, "Block Temperatures"}, {5, "Block Ohmic"}};

// The first pair with a matching key wins; later duplicates are neither added nor looked at. A
// missing key gives 0, so a line keeps the same kinds whatever the list holds.
int CountOf(const TIntegerValuePairs &counts, int measurementType)
{
    for (const TIntegerValuePair *pair : counts.Records())
        if (pair->GetIntegerValuePairID() == measurementType)
            return pair->GetValue();
    return 0;
}

// The table size is deduced from the array, so a kind can be added to a table without touching
// this code. For the block table and the pairs 1=24 and 7=6 the result is "24 Block Voltages, 6
// Block Temperatures, 0 Block Ohmic".
template <std::size_t N>
std::string Line(const TIntegerValuePairs &counts, const TCountedKind (&kinds)[N])
{
    std::string line;
    for (const TCountedKind &kind : kinds) {
        if (!line.empty())
            line += ", ";
        line += std::to_string(CountOf(counts, kind.MeasurementType)) + ' ' + kind.Word;
    }
    return line;
}

QLabel *CountsLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // The left margin indents the counts under their bold heading.
    label->setContentsMargins(16, 0, 0, 0);
    return label;
}

QLabel *Heading(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

TFormConfigurationDisplay::TFormConfigurationDisplay(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Update Velto"));

    auto *body = new QVBoxLayout(pnBody);
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(4);
    body->addWidget(Heading(pnBody, QStringLiteral("Monitor configuration in Velto Database:")));
    lbDatabaseStrings = CountsLabel(pnBody, "lbDatabaseStrings");
    lbDatabaseBlocks = CountsLabel(pnBody, "lbDatabaseBlocks");
    body->addWidget(lbDatabaseStrings);
    body->addWidget(lbDatabaseBlocks);
    body->addSpacing(10);
    body->addWidget(Heading(pnBody, QStringLiteral("New Monitor configuration:")));
    lbMergedStrings = CountsLabel(pnBody, "lbMergedStrings");
    lbMergedBlocks = CountsLabel(pnBody, "lbMergedBlocks");
    body->addWidget(lbMergedStrings);
    body->addWidget(lbMergedBlocks);

    bnApply = AddCommandButton(QStringLiteral("Apply"), "bnApply");
    bnCancel = AddCommandButton(QStringLiteral("Cancel"), "bnCancel");
    // Enter therefore answers Apply.
    bnApply->setDefault(true);
    connect(bnApply, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // A fixed border: the dialog keeps the size its lines need.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Has to come after the four labels are made, as it writes to them. The empty lists give every
    // kind a count of 0 until the caller supplies real ones.
    ShowConfiguration(TIntegerValuePairs(), TIntegerValuePairs());
}

void TFormConfigurationDisplay::ShowConfiguration(const TIntegerValuePairs &databaseCounts,
                                                  const TIntegerValuePairs &mergedCounts)
{
    FDatabaseDeviceInputCounts.Assign(databaseCounts);
    FMergedDeviceInputCounts.Assign(mergedCounts);
    lbDatabaseStrings->setText(QString::fromStdString(StringsLine(FDatabaseDeviceInputCounts)));
    lbDatabaseBlocks->setText(QString::fromStdString(BlocksLine(FDatabaseDeviceInputCounts)));
    lbMergedStrings->setText(QString::fromStdString(StringsLine(FMergedDeviceInputCounts)));
    lbMergedBlocks->setText(QString::fromStdString(BlocksLine(FMergedDeviceInputCounts)));
}

std::string TFormConfigurationDisplay::StringsLine(const TIntegerValuePairs &counts)
{
    return Line(counts, StringKinds);
}

std::string TFormConfigurationDisplay::BlocksLine(const TIntegerValuePairs &counts)
{
    return Line(counts, BlockKinds);
}

// Positioned at show time, when the size that the text needs is settled, rather than in the
// constructor.
void TFormConfigurationDisplay::showEvent(QShowEvent *event)
{
    TVeltoDialog::showEvent(event);
    // Centred on the screen rather than on the owner.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
