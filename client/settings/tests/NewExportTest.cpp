#include "client/settings/uNewExport.h"

#include "KroShare/uKroUtils.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/settings/tests/ExportDialogWorld.h"
#include "qtplatform/tests/WindowShot.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

using namespace kroshare;

namespace {

class NewExport : public ExportDialogWorld {
protected:
    // The dialog as its owner shows it, not yet waiting modally.
    std::unique_ptr<TfrmNewExport> Shown()
    {
        auto dialog = std::make_unique<TfrmNewExport>(nullptr);
        dialog->show();
        return dialog;
    }
    // The operator's choice of a system in the picker.
    static void Choose(TfrmNewExport &dialog, int r3300)
    {
        dialog.cbSites->SetCurrentPrimaryKey(r3300);
        ASSERT_EQ(dialog.cbSites->Selected(), r3300);
        emit dialog.cbSites->activated(dialog.cbSites->currentIndex());
    }
    // The stored text of a request as the dialog's panel holds its range.
    static std::string Request(int r3300, const std::string &strings, const std::string &kinds,
                               const TfrmNewExport &dialog, const std::string &formats)
    {
        return "[ExportRequest]\r\nMonitorId=" + std::to_string(r3300) + "\r\nStringNumbers=" + strings +
               "\r\nTypes=" + kinds + "\r\nStart=" + KroFloatToStr(dialog.CvDateSelect->FromDate().Value) +
               "\r\nEnd=" + KroFloatToStr(dialog.CvDateSelect->ToDate().Value) + "\r\nFormats=" + formats + "\r\n";
    }
    static double Day(TDateTime time) { return std::floor(time.Value); }
    // The panel shows the days of first and last, whole.
    static void ExpectRange(const TfrmNewExport &dialog, TDateTime first, TDateTime last)
    {
        EXPECT_EQ(dialog.CvDateSelect->FromDate().Value, Day(first));
        EXPECT_EQ(Day(dialog.CvDateSelect->ToDate()), Day(last));
        EXPECT_GT(dialog.CvDateSelect->ToDate().Value, Day(last) + 0.999);
    }
};

// "Ok" sends the chosen system, its string numbers, 5 and the codes of the
// checked boxes in their fixed order, the panel's range and the formats,
// and closes; the server stores it as one export control row.
TEST_F(NewExport, OkSendsTheSystemItsStringsTheCheckedKindsAndFormats)
{
    struct TCase {
        std::vector<QCheckBox *TfrmNewExport::*> Unchecked;
        std::string Kinds;
        std::string Formats;
    };
    const TCase cases[] = {
        {{}, "5,0,10,9,3,6,4", "csv,xml"},
        {{&TfrmNewExport::cbSummary, &TfrmNewExport::cbDischarges, &TfrmNewExport::cbSiteLogs,
          &TfrmNewExport::cbCommStats, &TfrmNewExport::cbCSV},
         "5,10,3", "xml"},
        {{&TfrmNewExport::cbCharges, &TfrmNewExport::cbAlarms, &TfrmNewExport::cbXML}, "5,0,9,6,4", "csv"},
        {{&TfrmNewExport::cbSummary, &TfrmNewExport::cbCharges, &TfrmNewExport::cbDischarges,
          &TfrmNewExport::cbAlarms, &TfrmNewExport::cbSiteLogs, &TfrmNewExport::cbCommStats,
          &TfrmNewExport::cbXML, &TfrmNewExport::cbCSV},
         "5", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kinds);
        const auto dialog = Shown();
        Choose(*dialog, Seed().Alpha);
        for (QCheckBox *TfrmNewExport::*box : c.Unchecked)
            ((*dialog).*box)->setChecked(false);
        const std::size_t before = ExportControls().size();
        dialog->btnOk->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        const std::vector<std::string> stored = ExportControls();
        ASSERT_EQ(stored.size(), before + 1);
        EXPECT_EQ(stored.back(), Request(Seed().Alpha, "1,2", c.Kinds, *dialog, c.Formats));
    }
    EXPECT_TRUE(Dialogs->Messages().empty());
}

// Without a choice of system the request carries key 0 and no strings;
// the picker stands on "Select System..." and the panel on the past 90 days.
TEST_F(NewExport, OkWithoutAChoiceSendsKeyZero)
{
    const auto dialog = Shown();
    EXPECT_EQ(dialog->cbSites->currentText().toStdString(), "Select System...");
    EXPECT_TRUE(dialog->CvDateSelect->RadioButtonQuarter->isChecked());
    dialog->btnOk->click();
    EXPECT_EQ(ExportControls().back(), Request(0, "", "5,0,10,9,3,6,4", *dialog, "csv,xml"));
}

// "Total History" hides the panel and puts the system's stored range in
// it; every later choice of system takes that system's range while the box
// is checked (a system without stored data leaves the range as it was),
// and unchecking shows the panel with the range it holds.
TEST_F(NewExport, TotalHistoryTakesTheStoredRangeOfEverySystemChosen)
{
    const auto dialog = Shown();
    Choose(*dialog, Seed().Alpha);
    QCoreApplication::processEvents();
    const int height = dialog->height();
    const int spacing = dialog->cbCharges->y() - dialog->cbSummary->y();
    dialog->cbTotalHistory->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->CvDateSelect->isHidden());
    EXPECT_EQ(dialog->gbDateRange->height(), 100);
    // The dialog shrinks with the group; the data boxes keep their spacing.
    EXPECT_EQ(dialog->height(), height - (174 - 100));
    EXPECT_EQ(dialog->cbCharges->y() - dialog->cbSummary->y(), spacing);
    ExpectRange(*dialog, Seed().AlphaFirst, Seed().AlphaLast);

    Choose(*dialog, Seed().Beta);
    ExpectRange(*dialog, Seed().BetaFirst, Seed().BetaLast);
    Choose(*dialog, Seed().Empty);
    ExpectRange(*dialog, Seed().BetaFirst, Seed().BetaLast);

    Choose(*dialog, Seed().Beta);
    dialog->cbTotalHistory->click();
    EXPECT_FALSE(dialog->CvDateSelect->isHidden());
    EXPECT_EQ(dialog->gbDateRange->height(), 174);
    EXPECT_EQ(dialog->height(), height);
    ExpectRange(*dialog, Seed().BetaFirst, Seed().BetaLast);

    dialog->btnOk->click();
    EXPECT_EQ(ExportControls().back(), Request(Seed().Beta, "4", "5,0,10,9,3,6,4", *dialog, "csv,xml"));
}

// An end before the start is refused with an error box and the dialog
// stays open with nothing sent; an end on the start's day is accepted.
TEST_F(NewExport, OkRefusesAnEndBeforeTheStart)
{
    const auto dialog = Shown();
    Choose(*dialog, Seed().Alpha);
    dialog->CvDateSelect->SetFromDate(EncodeDate(2025, 5, 10));
    dialog->CvDateSelect->SetToDate(EncodeDate(2025, 5, 9));
    const std::size_t before = ExportControls().size();
    dialog->btnOk->click();
    EXPECT_EQ(Dialogs->Messages(),
              std::vector<std::string>{"The \"End Date\" must be equal or greater than the \"Start Date\"."});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(ExportControls().size(), before);

    dialog->CvDateSelect->SetToDate(EncodeDate(2025, 5, 10));
    dialog->btnOk->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(ExportControls().size(), before + 1);
}

TEST_F(NewExport, CancelSendsNothing)
{
    const auto dialog = Shown();
    Choose(*dialog, Seed().Alpha);
    const std::size_t before = ExportControls().size();
    dialog->btnCancel->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(ExportControls().size(), before);
}

TEST_F(NewExport, Screenshot)
{
    const auto dialog = Shown();
    Choose(*dialog, Seed().Alpha);
    dialog->adjustSize();
    SaveWindowShot(*dialog, "new-export-dialog");
    dialog->cbTotalHistory->click();
    QCoreApplication::processEvents();
    SaveWindowShot(*dialog, "new-export-dialog-total-history");
}

} // namespace
