#pragma once

#include "client/reporting/tests/ReportingWorld.h"

#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300Lookup.h"
#include "client/foundation/uVeltoButtons.h"
#include "client/reporting/uReportForm.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// A golden parameter text of client/reporting/tests/golden, byte for byte.
inline std::string Golden(const std::string &name)
{
    const std::filesystem::path path =
        std::filesystem::path(std::getenv("VELTO_SOURCE_DIR")) / "client/reporting/tests/golden" / name;
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline bool SameMoment(TDateTime a, TDateTime b) { return std::abs(a.Value - b.Value) < OneMillisecond; }

// The reporting world with the steps a scripted request takes in a view:
// choosing or searching a system, adding a note, requesting through the
// wizard.
class RequestViewWorld : public ReportingWorld {
protected:
    static void Choose(TReportForm &view, const std::string &name)
    {
        const int index = view.cbSites->findText(QString::fromStdString(name));
        ASSERT_GE(index, 0) << name;
        view.cbSites->setCurrentIndex(index);
    }
    // Confirms the named system in the search dialog of the view.
    static void Search(TReportForm &view, const std::string &name)
    {
        OnNextModal([name](QWidget &dialog) {
            auto &lookup = static_cast<TCvR3300Lookup &>(dialog);
            const auto found = lookup.lbItems()->findItems(QString::fromStdString(name), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name;
            lookup.lbItems()->setCurrentItem(found.front());
            QTest::mouseClick(lookup.btnSelect(), Qt::LeftButton);
        });
        QTest::mouseClick(view.bnSearch, Qt::LeftButton);
    }
    static void AddNote(TReportForm &view, const QString &note)
    {
        OnNextModal([note](QWidget &dialog) {
            dialog.findChild<QPlainTextEdit *>("mmNote")->setPlainText(note);
            QTest::mouseClick(dialog.findChild<QPushButton *>("bnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(view.bnAddNote, Qt::LeftButton);
    }
    // Requests through the wizard; the item as the server holds it.
    std::unique_ptr<TReportItem> Request(TfrmNewReport &wizard)
    {
        wizard.UpdateCommands();
        EXPECT_TRUE(wizard.bnGenerate->isEnabled());
        QTest::mouseClick(wizard.bnGenerate, Qt::LeftButton);
        EXPECT_TRUE(Dialogs->Messages().empty());
        return ServerItem(wizard.LastRequestedID());
    }

    // The note of a golden request, as typed and as the item carries it.
    static void AddGoldenNote(TReportForm &view) { AddNote(view, QStringLiteral("first line\nsecond line")); }
    // A requested item as its golden case gives it: the parameter text
    // byte-equal to the golden file, the type, period, controller and the
    // golden note. The file name each test checks itself.
    static void ExpectGoldenItem(const TReportItem &item, int type, const char *golden, TDateTime start,
                                 TDateTime end, int r3300Id)
    {
        EXPECT_EQ(item.GetParameters(), Golden(golden));
        EXPECT_EQ(item.GetReportType(), type);
        EXPECT_TRUE(SameMoment(item.GetStartTime(), start)) << item.GetStartTime().Value;
        EXPECT_TRUE(SameMoment(item.GetEndTime(), end)) << item.GetEndTime().Value;
        EXPECT_EQ(item.GetUserNote(), "first line\r\nsecond line\r\n");
        EXPECT_EQ(item.GetR3300ID(), r3300Id);
        EXPECT_EQ(item.GetState(), risRequested);
    }
};
