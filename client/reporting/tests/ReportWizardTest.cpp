/*
 * Runs the report wizard against a live test daemon, from the choice of a type through a request
 * view to the stored report item. Wizard() opens a wizard over the fixture's report list,
 * ReportAction() switches to a type's view, and Generate sends the request. Success is then read
 * from the server's items, the report list and the count of bus messages, failure from the
 * scripted dialogs. Server items outlive a single test, so their counts are compared with a value
 * taken beforehand.
 */
#include "client/reporting/tests/ReportingWorld.h"

#include "client/foundation/uCvR3300Combobox.h"
#include "client/reporting/uReportForm.h"
#include "client/reporting/uSellomarView.h"
#include "client/reporting/tests/ReportsPageSteps.h"
#include "client/foundation/uVirtualStringTree.h"
#include "qtplatform/tests/WindowShot.h"
#include "KroShare/uIntegerList.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace kroshare;

namespace {

// The description shown until the pointer enters a type's button.
constexpr const char *Prompt = "Select a report by clicking on one of the buttons in the \"Report Type\" panel";

// Gives the types, in ascending order, whose buttons the wizard has not hidden. isVisibleTo() asks
// about the button relative to the wizard, so the answer does not depend on the wizard itself
// being on screen; it takes a non-const pointer, hence the cast.
std::vector<int> VisibleButtons(const TfrmNewReport &wizard)
{
    std::vector<int> types;
    for (int type = 1; type <= 10; ++type)
        if (wizard.ReportButton(type)->isVisibleTo(const_cast<TfrmNewReport *>(&wizard)))
            types.push_back(type);
    return types;
}

// A request view whose parameter text is as long as asked.
class TLongParametersView : public TReportForm {
public:
    explicit TLongParametersView(QWidget *parent, std::size_t length) : TReportForm(parent), FLength(length)
    {
        SetTitle("Long");
    }
    void SetReportItem(TReportItem &item) override
    {
        // The base runs first, so the values given to FillItem below are the ones the item ends up
        // with.
        TReportForm::SetReportItem(item);
        std::string text = "[Report]\r\nR3300=1\r\n[Falwick]\r\nMBStrings=";
        // Pads with sevens to the exact length: the start is 40 characters long, so a length of
        // 1024 adds 984 sevens. A length under 40 would cut the start instead.
        text.resize(FLength, '7');
        FillItem(item, rtFalwick, EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 2), text, "Long - DR");
    }

private:
    std::size_t FLength;
};

} // namespace

class ReportWizard : public ReportingWorld {
protected:
    // Picks the system in a view's picker as the operator does.
    static void Choose(TReportForm &view, const std::string &name)
    {
        const int index = view.cbSites->findText(QString::fromStdString(name));
        // A fatal check leaves only this helper; the calling test goes on with the old selection.
        ASSERT_GE(index, 0) << name;
        view.cbSites->setCurrentIndex(index);
    }
    // Makes the next request carry the note, typed in the note dialog.
    static void AddNote(TReportForm &view, const QString &note)
    {
        // Has to be set before the click below, which opens the modal dialog and returns only once
        // that dialog has closed.
        OnNextModal([note](QWidget &dialog) {
            dialog.findChild<QPlainTextEdit *>("mmNote")->setPlainText(note);
            QTest::mouseClick(dialog.findChild<QPushButton *>("bnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(view.bnAddNote, Qt::LeftButton);
    }
};

// Only the offered types have buttons, packed to the left of their rows.
TEST_F(ReportWizard, ShowsTheButtonsOfTheOfferedTypes)
{
    struct TCase {
        std::vector<int> Offered;
        std::vector<int> Shown;
    };
    const TCase cases[] = {
        {{}, {}},
        {{10}, {10}},
        {{0, 8}, {8}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    // Taken from the full wizard, where Pellinor starts the third row and the system log stands to
    // its right. At the end the system log is offered alone and must have moved to this same
    // position.
    int leftmost = -1;
    {
        const auto all = Wizard();
        leftmost = all->ReportButton(rtPellinor)->x();
        // Rows 1 to 3 from the top, each packed to the left.
        for (const auto &[left, right] : {std::pair{rtFalwick, rtQuessary}, std::pair{rtQuessary, rtVarnholt},
                                          std::pair{rtTembrook, rtOrrindale}, std::pair{rtGradwyn, rtBrenlow},
                                          std::pair{rtPellinor, rtSiteLog}, std::pair{rtSiteLog, rtYarrowin}}) {
            EXPECT_EQ(all->ReportButton(left)->y(), all->ReportButton(right)->y()) << left << " " << right;
            EXPECT_LT(all->ReportButton(left)->x(), all->ReportButton(right)->x()) << left << " " << right;
        }
        EXPECT_LT(all->ReportButton(rtFalwick)->y(), all->ReportButton(rtTembrook)->y());
        EXPECT_LT(all->ReportButton(rtTembrook)->y(), all->ReportButton(rtPellinor)->y());
        EXPECT_EQ(all->ReportButton(rtFalwick)->x(), leftmost);
        EXPECT_EQ(all->ReportButton(rtTembrook)->x(), leftmost);
        EXPECT_EQ(all->ReportButton(rtFalwick)->size(), QSize(215, 84));
        SaveWindowShot(*all, "NewReportSelection");
    }
    for (const TCase &c : cases) {
        const auto wizard = Wizard(c.Offered);
        EXPECT_EQ(VisibleButtons(*wizard), c.Shown);
        EXPECT_EQ(wizard->lbDescription->text().toStdString(), Prompt);
        EXPECT_FALSE(wizard->bnBack->isEnabled());
        EXPECT_FALSE(wizard->bnGenerate->isEnabled());
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Velto Reports"));
        EXPECT_EQ(wizard->Title(), "New Report");
    }
    const auto alone = Wizard({10});
    // Lets the layout settle before the picture is taken and the position is read.
    QApplication::processEvents();
    SaveWindowShot(*alone, "NewReportSystemLogOnly");
    EXPECT_EQ(alone->ReportButton(rtSiteLog)->x(), leftmost);
}

// The server offers what reports.ini names, "Type<n+1>" for type n; the
// wizard shows exactly those.
TEST_F(ReportWizard, OffersTheTypesOfTheServersReportsIni)
{
    struct TCase {
        const char *Lines;
        std::vector<int> Shown;
    };
    const TCase cases[] = {
        {"Type11=Sellomar\r\n", {10}},
        {"", {}},
        // Type 0 has no button; "Type7" names type 6, not Quessary's 7.
        {"Type1=Kittrel\r\nType9=Brenlow\r\nType7=Quessary\r\n", {8}},
        {"Type2=Falwick\r\nType3=Tembrook\r\nType4=Orrindale\r\nType5=Gradwyn\r\nType6=Yarrowin\r\n"
         "Type7=Varnholt\r\nType8=Quessary\r\nType9=Brenlow\r\nType10=Pellinor\r\nType11=Sellomar\r\n",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const TCase &c : cases) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the server is asked. Each row rewrites it while the daemon runs, so the answer has to
        // follow the file without a restart.
        std::ofstream(World().Daemon().Home() / "reports.ini", std::ios::binary | std::ios::trunc)
            << "[Report Types]\r\n" << c.Lines;
        TIntegerList offered;
        ServerCalls().GetReportTypes(offered);
        std::vector<int> types;
        for (int i = 0; i < offered.Count(); ++i)
            types.push_back(offered.Get(i));
        const auto wizard = Wizard(types);
        EXPECT_EQ(VisibleButtons(*wizard), c.Shown) << c.Lines;
    }
}

TEST_F(ReportWizard, HoveringDescribesATypeAndLeavingKeepsIt)
{
    const auto wizard = Wizard();
    QToolButton *overview = wizard->ReportButton(rtBrenlow);
    // The events are made by hand and sendEvent() delivers them at once, so the test needs no real
    // pointer and can read the label directly afterwards.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(overview, &enter);
    const QString described = wizard->lbDescription->text();
    EXPECT_TRUE(described.startsWith(QStringLiteral("This report provides a summary of the battery performance")))
        << described.toStdString();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(overview, &leave);
    EXPECT_EQ(wizard->lbDescription->text(), described);
}

// With "Keep Open" two requests in a row: two items on the server, both
// numbers with the report list, a bus message after each.
TEST_F(ReportWizard, KeepOpenMakesTwoRequests)
{
    const auto wizard = Wizard();
    wizard->cbKeepOpen->setChecked(true);
    wizard->ReportAction(rtSiteLog)->trigger();
    auto &view = *wizard->View(rtSiteLog);
    EXPECT_EQ(wizard->Title(), "New Report - System Log");
    EXPECT_TRUE(wizard->bnBack->isEnabled());
    EXPECT_FALSE(wizard->bnGenerate->isEnabled());
    Choose(view, "North");
    // Generate follows the view's state only when the commands are updated; the test does this by
    // hand instead of waiting for the application to do it.
    wizard->UpdateCommands();
    ASSERT_TRUE(wizard->bnGenerate->isEnabled());

    const int before = ServerItemCount();
    std::vector<int> keys;
    for (int request = 1; request <= 2; ++request) {
        QTest::mouseClick(wizard->bnGenerate, Qt::LeftButton);
        // Any message here means the request failed, and the number read next would not belong to
        // it.
        ASSERT_TRUE(Dialogs->Messages().empty()) << Dialogs->Messages().front();
        keys.push_back(wizard->LastRequestedID());
        EXPECT_EQ(RequestedMessages, request);
        // After a request the button stays off until the next update, so a second click straight
        // away sends nothing.
        EXPECT_FALSE(wizard->bnGenerate->isEnabled());
        wizard->UpdateCommands();
        EXPECT_TRUE(wizard->bnGenerate->isEnabled());
        EXPECT_TRUE(wizard->isVisible());
    }
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ(ServerItemCount(), before + 2);
    for (const int key : keys) {
        // The number has to be known on both sides: in the client's list as its own request, and
        // on the server as a stored item.
        EXPECT_TRUE(Requested->ReportRequestedByClient(key)) << key;
        const auto item = ServerItem(key);
        ASSERT_TRUE(item) << key;
        EXPECT_EQ(item->GetState(), risRequested);
    }

    // Without "Keep Open" the request closes the wizard.
    wizard->cbKeepOpen->setChecked(false);
    // Works without another update, because the last round of the loop left the button enabled.
    QTest::mouseClick(wizard->bnGenerate, Qt::LeftButton);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(RequestedMessages, 3);
}

// "Back" forgets nothing: the same type again shows the system and note.
TEST_F(ReportWizard, BackAndTheSameTypeAgainKeepTheChoices)
{
    const auto wizard = Wizard();
    wizard->ReportAction(rtQuessary)->trigger();
    auto &view = *wizard->View(rtQuessary);
    Choose(view, "South");
    // Two lines, so that the check further down also sees the CR LF form of a note.
    AddNote(view, QStringLiteral("kept\nacross Back"));
    QTest::mouseClick(wizard->bnBack, Qt::LeftButton);
    EXPECT_EQ(wizard->pcPages->currentWidget(), wizard->tsSelection);
    // Back hides the view and does not destroy it; the reference taken above is used again after
    // the second trigger.
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(wizard->bnBack->isEnabled());
    EXPECT_EQ(wizard->Title(), "New Report");

    wizard->ReportAction(rtQuessary)->trigger();
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.cbSites->currentText(), QStringLiteral("South"));
    // The name alone could be stale text; the key shows that the view still points to the system
    // called "South".
    EXPECT_EQ(view.R3300ID(), World().R3302());
    EXPECT_EQ(view.Note(), "kept\r\nacross Back\r\n");

    // Escape in the note dialog leaves the earlier note.
    OnNextModal([](QWidget &dialog) {
        // Replaces the text in the dialog before leaving it, so the view may take over the text
        // only on OK and not while it is being edited.
        dialog.findChild<QPlainTextEdit *>("mmNote")->setPlainText(QStringLiteral("dropped"));
        QTest::keyClick(dialog.findChild<QPlainTextEdit *>("mmNote"), Qt::Key_Escape);
    });
    QTest::mouseClick(view.bnAddNote, Qt::LeftButton);
    EXPECT_EQ(view.Note(), "kept\r\nacross Back\r\n");
}

TEST_F(ReportWizard, AViewsMessageIsShownOnce)
{
    const auto wizard = Wizard();
    // Set before the type is first picked, so View() has to return the same object that the action
    // shows later.
    wizard->View(rtPellinor)->setMessageToUser("Only once, please");
    // Shows the view twice with Back between; a message not dropped after its first showing would
    // appear twice in the list below.
    for (int showing = 0; showing < 2; ++showing) {
        wizard->ReportAction(rtPellinor)->trigger();
        QTest::mouseClick(wizard->bnBack, Qt::LeftButton);
    }
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Only once, please"});
}

// A parameter text longer than an item holds would reach the report
// program cut; the request is refused, naming the length, and nothing is
// saved or registered.
TEST_F(ReportWizard, ParametersLongerThanAnItemHoldsAreRefused)
{
    struct TCase {
        std::size_t Length;
        bool Saved;
    };
    // 1024 is the last length that fits and 1025 the first that is refused; 3000 lies well beyond.
    for (const TCase c : {TCase{1024, true}, TCase{1025, false}, TCase{3000, false}}) {
        // RegisterReportView returns the factory it replaces. The new one holds c by reference, so
        // it must not stay registered beyond this round of the loop.
        const TReportViewFactory previous = RegisterReportView(rtFalwick, [&c](QWidget *parent) {
            return std::make_unique<TLongParametersView>(parent, c.Length);
        });
        const auto wizard = Wizard();
        // Put back before the type is picked, so the wizard must already have its view, or the
        // factory for it, from its own making. Later wizards get the usual view again.
        RegisterReportView(rtFalwick, previous);
        // Keeps the wizard open after a saved request too, so the visibility check below holds for
        // every row.
        wizard->cbKeepOpen->setChecked(true);
        wizard->ReportAction(rtFalwick)->trigger();
        // The script lives as long as the test, so messages of an earlier row have to go before
        // this click is judged.
        Dialogs->Clear();
        const int before = ServerItemCount();
        const int messages = RequestedMessages;
        QTest::mouseClick(wizard->bnGenerate, Qt::LeftButton);
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(ServerItemCount(), before + (c.Saved ? 1 : 0)) << c.Length;
        if (c.Saved) {
            EXPECT_TRUE(Dialogs->Messages().empty()) << c.Length;
            const auto item = ServerItem(wizard->LastRequestedID());
            ASSERT_TRUE(item);
            // The full length has to come back from the server, which shows that a text at the
            // limit is stored uncut.
            EXPECT_EQ(item->GetParameters().size(), c.Length);
        } else {
            EXPECT_EQ(Dialogs->Messages(),
                      std::vector<std::string>{"The report's parameters are " + std::to_string(c.Length) +
                                               " characters long; a report request holds at most 1024."});
            // The wizard is new in each round, so 0 means that this request was given no number.
            EXPECT_EQ(wizard->LastRequestedID(), 0);
            EXPECT_EQ(RequestedMessages, messages);
        }
    }
}

// "New" on the Reports page: the wizard with the server's offered types
// over the page's own report list; its request is listed once the server
// tells of the new item, and the wizard is gone when it closes.
TEST_F(ReportWizard, TheReportsPagesNewOpensTheWizardAndItsRequestIsListed)
{
    const std::filesystem::path ini = World().Daemon().Home() / "reports.ini";
    // Reads the whole file before it is overwritten; binary mode keeps its line ends, so the same
    // bytes can be written back.
    const std::string shipped = [&] {
        std::ifstream in(ini, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << "[Report Types]\r\nType8=Quessary\r\nType11=Sellomar\r\n";
    TTReportsView page;
    // Restored before "New" is pressed. As the wizard must still show just the two types written
    // above, the page has to take the offered types while it is being constructed.
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << shipped;

    const TWizardRun run = RequestThroughNew(page, rtSiteLog, "North");
    EXPECT_EQ(run.Title, "Velto Reports");
    // The entries count from one: "Type8" is type 7 and "Type11" is type 10.
    EXPECT_EQ(run.Shown, (std::vector<int>{rtQuessary, rtSiteLog}));
    const int requested = run.Requested;
    // On failure this prints the first message shown to the operator; the emptiness test keeps
    // front() off an empty list.
    ASSERT_GT(requested, 0) << (Dialogs->Messages().empty() ? "" : Dialogs->Messages().front());
    EXPECT_EQ(RequestedMessages, 1);
    EXPECT_TRUE(page.ReportList().ReportRequestedByClient(requested)) << "the page's own list";
    EXPECT_EQ(page.findChild<TfrmNewReport *>(), nullptr);

    // Looks the row up by the item's key and gives the text of column 3. An empty text means that
    // the item is not listed, which is what the wait below relies on.
    const auto status = [&]() -> std::string {
        for (TVirtualNode *node : page.Tree().VisibleNodes())
            if (page.Tree().NodeData<std::int32_t>(*node) == requested)
                return page.Tree().Text(*node, 3).toStdString();
        return {};
    };
    // The row arrives with the server's notice and not with the click, so the client has to run
    // until it is there.
    EXPECT_TRUE(Client->RunUntil([&] { return !status().empty(); })) << "listed at the server's notice";
    EXPECT_EQ(status(), "Requested");
    // Reads the first visible row: the new item has to stand at the top, under the file name the
    // server gave it.
    EXPECT_EQ(page.Tree().Text(*page.Tree().VisibleNodes().front(), 1).toStdString(),
              ServerItem(requested)->GetFilename());
    page.ReportList().ViewRequested(requested);
}
