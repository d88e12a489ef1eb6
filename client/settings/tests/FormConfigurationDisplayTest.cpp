/*
 * Checks how a list of kind and count pairs becomes the summary text of the configuration dialog,
 * and how the dialog closes. One helper turns literal pairs into the list type the dialog takes.
 * The line builders are first called statically with no window, then the same texts are read back
 * from the labels of a dialog that was given two lists. The last test drives the buttons with real
 * clicks and reads the dialog result.
 */
#include "client/settings/uFormConfigurationDisplay.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Appends to the list without clearing it, so each caller passes a fresh one. The kind is stored
// as the pair's ID and the count as its value, in the order given.
void Fill(TIntegerValuePairs &list, const std::vector<std::pair<int, int>> &counts)
{
    for (const auto &[type, count] : counts) {
        TIntegerValuePair *pair = list.Add();
        pair->SetIntegerValuePairID(type);
        pair->SetValue(count);
        pair->EndUpdate();
    }
}

} // namespace

// Each line takes its kinds in the table's order; a missing kind counts 0,
// a kind outside the table (string temperature 6, others) is not shown.
TEST(FormConfigurationDisplay, BuildsTheStringsAndBlocksLines)
{
    struct TCase {
        const char *Name;
        std::vector<std::pair<int, int>> Counts;
        const char *Strings;
        const char *Blocks;
    };
    // In the last case 5 gives 24 Block Ohmic, 1 gives 24 Block Voltages and 3 gives 2 Strings,
    // while 6 appears in neither line and the absent 7 reads 0.
    const TCase cases[] = {
        {"the example", {{3, 4}, {4, 4}, {2, 5}, {10, 4}, {1, 160}, {7, 159}, {5, 160}},
         "4 Strings, 4 String Currents, 5 Ambient Temperatures, 4 Humidity",
         "160 Block Voltages, 159 Block Temperatures, 160 Block Ohmic"},
        {"empty", {}, "0 Strings, 0 String Currents, 0 Ambient Temperatures, 0 Humidity",
         "0 Block Voltages, 0 Block Temperatures, 0 Block Ohmic"},
        {"unknown keys only", {{6, 4}, {8, 12}, {99, 1}},
         "0 Strings, 0 String Currents, 0 Ambient Temperatures, 0 Humidity",
         "0 Block Voltages, 0 Block Temperatures, 0 Block Ohmic"},
        {"out of order, some missing", {{5, 24}, {6, 2}, {3, 2}, {1, 24}},
         "2 Strings, 0 String Currents, 0 Ambient Temperatures, 0 Humidity",
         "24 Block Voltages, 0 Block Temperatures, 24 Block Ohmic"},
    };
    for (const TCase &c : cases) {
        TIntegerValuePairs counts;
        Fill(counts, c.Counts);
        EXPECT_EQ(TFormConfigurationDisplay::StringsLine(counts), c.Strings) << c.Name;
        EXPECT_EQ(TFormConfigurationDisplay::BlocksLine(counts), c.Blocks) << c.Name;
    }
}

// The four labels show the database's and the merged lines from the dialog's
// own copies: the caller's lists may go before the dialog is shown.
TEST(FormConfigurationDisplay, ShowsBothConfigurationsFromItsCopies)
{
    TFormConfigurationDisplay dialog;
    {
        TIntegerValuePairs database;
        TIntegerValuePairs merged;
        Fill(database, {{3, 4}, {4, 4}, {2, 5}, {10, 4}, {1, 160}, {7, 159}, {5, 160}});
        // Counts differ from the database list in kinds 3, 4, 1 and 7, 5, so swapped label pairs
        // would show. The extra kind 6 must leave both merged lines unchanged.
        Fill(merged, {{3, 5}, {4, 5}, {2, 5}, {10, 4}, {1, 200}, {7, 199}, {5, 200}, {6, 5}});
        dialog.ShowConfiguration(database, merged);
    }
    EXPECT_EQ(dialog.windowTitle(), "Update Velto");
    EXPECT_EQ(dialog.lbDatabaseStrings->text(), "4 Strings, 4 String Currents, 5 Ambient Temperatures, 4 Humidity");
    EXPECT_EQ(dialog.lbDatabaseBlocks->text(), "160 Block Voltages, 159 Block Temperatures, 160 Block Ohmic");
    EXPECT_EQ(dialog.lbMergedStrings->text(), "5 Strings, 5 String Currents, 5 Ambient Temperatures, 4 Humidity");
    EXPECT_EQ(dialog.lbMergedBlocks->text(), "200 Block Voltages, 199 Block Temperatures, 200 Block Ohmic");

    dialog.show();
    // The picture is taken only once the window is exposed; a timeout ends the test here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    SaveWindowShot(dialog, "configuration-display-dialog");
}

TEST(FormConfigurationDisplay, ApplyAnswersOkAndCancelCancel)
{
    for (const bool apply : {true, false}) {
        TFormConfigurationDisplay dialog;
        dialog.show();
        QTest::mouseClick(apply ? dialog.bnApply : dialog.bnCancel, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), apply ? QDialog::Accepted : QDialog::Rejected);
        // A new QDialog already has the result Rejected, so on the cancel pass only this check
        // shows that the click closed it.
        EXPECT_FALSE(dialog.isVisible());
    }
}
