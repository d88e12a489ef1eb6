#include "client/settings/uQMTWizard.h"

#include "qtplatform/tests/QtTestApplication.h"

#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Seven pages p0..p6 and the three buttons of a wizard window. Route "A"
// takes every page in order, "B" four of them, "C" two pages from the end,
// "One" a single page.
class TWizardWindow {
public:
    TWizardWindow()
    {
        for (int i = 0; i < 7; ++i) {
            auto *page = new QWidget(&Stack);
            page->setObjectName(QString("p%1").arg(i));
            Stack.addWidget(page);
        }
        Wizard.SetPageControl(&Stack);
        Wizard.SetNextButton(&NextButton);
        Wizard.SetBackButton(&BackButton);
        Wizard.SetFinishButton(&FinishButton);
        Wizard.Routes.Add("A").SheetList = {"p0", "p1", "p2", "p3", "p4", "p5", "p6"};
        Wizard.Routes.Add("B").SheetList = {"p0", "p2", "p3", "p5"};
        Wizard.Routes.Add("C").SheetList = {"p4", "p5"};
        Wizard.Routes.Add("One").SheetList = {"p6"};
        Wizard.SetCurrentRoute("A");
    }

    std::string Page() const { return Stack.currentWidget()->objectName().toStdString(); }
    // "B+N-F+": which buttons are enabled.
    std::string Buttons() const
    {
        auto sign = [](const QPushButton &b) { return b.isEnabled() ? "+" : "-"; };
        return std::string("B") + sign(BackButton) + "N" + sign(NextButton) + "F" + sign(FinishButton);
    }
    std::string Track() const
    {
        std::string text;
        for (const auto &name : Wizard.Track())
            text += (text.empty() ? "" : ",") + name;
        return text;
    }

    // Steps: First, Last, Next, Back, Barrier, Route:<name>, Jump:<page>.
    void Run(const std::string &steps)
    {
        std::istringstream in(steps);
        for (std::string step; in >> step;) {
            if (step == "First")
                Wizard.First();
            else if (step == "Last")
                Wizard.Last();
            else if (step == "Next")
                Wizard.Next();
            else if (step == "Back")
                Wizard.Back();
            else if (step == "Barrier")
                Wizard.DontGoBackFromHere();
            else if (step.starts_with("Route:"))
                Wizard.SetCurrentRoute(step.substr(6));
            else if (step.starts_with("Jump:"))
                Wizard.JumpTo = step.substr(5);
            else
                FAIL() << "unknown step " << step;
        }
    }

    QStackedWidget Stack;
    QPushButton NextButton{"Next"};
    QPushButton BackButton{"Back"};
    QPushButton FinishButton{"Finish"};
    TQMTWizard Wizard;
};

struct TMoveCase {
    const char *Name;
    const char *Steps;
    const char *Page;
    const char *Buttons;
    const char *Track;
};

const TMoveCase MoveCases[] = {
    {"first page of a long route", "First", "p0", "B-N+F-", "p0"},
    {"last page", "First Next Next Next Next Next Next", "p6", "B+N-F+", "p0,p1,p2,p3,p4,p5,p6"},
    {"next on the last page stays", "First Last Next", "p6", "B+N-F+", "p0,p6"},
    {"last after first", "First Last", "p6", "B+N-F+", "p0,p6"},
    {"back on the first page stays", "First Back", "p0", "B-N+F-", "p0"},
    {"back retraces the pages in order", "First Next Next Next Back", "p2", "B+N+F-", "p0,p1,p2"},
    {"back to the start", "First Next Next Back Back", "p0", "B-N+F-", "p0"},
    {"back after a jump returns to the page before it", "First Next Jump:p4 Next Back", "p1", "B+N+F-",
     "p0,p1"},
    {"a jump is taken once", "First Jump:p4 Next Next", "p5", "B+N+F-", "p0,p4,p5"},
    {"a barrier on the fourth page disables back there", "First Next Next Next Barrier", "p3",
     "B-N+F-", "p0,p1,p2,p3"},
    {"back from later pages stops at the barrier",
     "First Next Next Next Barrier Next Next Back Back Back", "p3", "B-N+F-", "p0,p1,p2,p3"},
    {"back before the barrier lifts it without moving", "First Next Next Next Barrier Jump:p1 Next Back",
     "p1", "B-N+F-", "p0,p1,p2,p3,p1"},
    {"back once the barrier is lifted", "First Next Next Next Barrier Jump:p1 Next Back Back", "p3",
     "B+N+F-", "p0,p1,p2,p3"},
    {"first clears the barrier", "First Next Next Next Barrier First Next Next Next Back", "p2",
     "B+N+F-", "p0,p1,p2"},
    {"a new route keeps the active page", "First Next Next Route:B", "p2", "B+N+F-", "p0,p1,p2"},
    {"next continues from the page's place on the new route", "First Next Next Route:B Next", "p3",
     "B+N+F-", "p0,p1,p2,p3"},
    {"a new route lacking the page starts from its first page", "First Next Next Route:C Next", "p4",
     "B-N+F-", "p4"},
    {"a new route lifts its barrier", "First Next Next Next Barrier Route:A Next Back Back", "p2",
     "B+N+F-", "p0,p1,p2"},
    {"a single-page route", "Route:One First", "p6", "B-N-F+", "p6"},
    {"next off the route starts it", "Route:C Next", "p4", "B-N+F-", "p4"},
    {"back off the route starts it", "Route:C Back", "p4", "B-N+F-", "p4"},
};

TEST(QMTWizard, MovesAlongTheRoutesAndKeepsTheButtonsInStep)
{
    for (const TMoveCase &c : MoveCases) {
        SCOPED_TRACE(c.Name);
        TWizardWindow window;
        window.Run(c.Steps);
        EXPECT_EQ(window.Page(), c.Page);
        EXPECT_EQ(window.Buttons(), c.Buttons);
        EXPECT_EQ(window.Track(), c.Track);
        EXPECT_EQ(window.Wizard.CurrentPage(), window.Stack.currentIndex());
    }
}

TEST(QMTWizard, BackWithNothingVisitedBeforeThePageStays)
{
    // The page was shown by other means than the wizard.
    TWizardWindow window;
    window.Run("First");
    window.Stack.setCurrentIndex(3);
    window.Run("Back");
    EXPECT_EQ(window.Page(), "p3");
    EXPECT_EQ(window.Track(), "p0");
}

struct TErrorCase {
    const char *Name;
    std::function<void(TWizardWindow &)> Act;
    const char *ClassName;
    const char *Message;
};

TEST(QMTWizard, EachErrorHasItsClassAndText)
{
    const TErrorCase cases[] = {
        {"no page control",
         [](TWizardWindow &w) {
             w.Wizard.SetPageControl(nullptr);
             w.Wizard.Next();
         },
         "EQMTWizard_NoPageControl", "Wizard does not have a Page Control assigned"},
        {"no route to move on",
         [](TWizardWindow &w) {
             w.Wizard.Routes.Delete(0);
             w.Wizard.First();
         },
         "EQMTWizard_InvalidRoute", "Wizard does not have a valid route assigned"},
        {"an unknown route name", [](TWizardWindow &w) { w.Wizard.SetCurrentRoute("a"); },
         "EQMTWizard_InvalidRoute", "Invalid Route Name"},
        {"a page the stack lacks, when reached",
         [](TWizardWindow &w) {
             w.Wizard.Routes.Add("Gap").SheetList = {"p0", "p1", "missing"};
             w.Run("Route:Gap First Next");
             EXPECT_EQ(w.Page(), "p1");
             w.Wizard.Next();
         },
         "EQMTWizard_SheetNotFound", "Route contains a tab sheet that cannot be found"},
        {"a jump to a page the stack lacks",
         [](TWizardWindow &w) {
             w.Run("First Jump:p9");
             w.Wizard.Next();
         },
         "EQMTWizard_SheetNotFound", "Route contains a tab sheet that cannot be found"},
        {"an empty route",
         [](TWizardWindow &w) {
             w.Wizard.Routes.Add("Empty");
             w.Run("Route:Empty First");
         },
         "EQMTWizard_NoRouteEntries", "Selected Route does not have any entries"},
        {"an empty route's last page",
         [](TWizardWindow &w) {
             w.Wizard.Routes.Add("Empty");
             w.Run("Route:Empty Last");
         },
         "EQMTWizard_NoRouteEntries", "Selected Route does not have any entries"},
        {"one button for two roles", [](TWizardWindow &w) { w.Wizard.SetBackButton(&w.NextButton); },
         "EQMTWizard_InvalidButton", "Back, Next and Finish Buttons cannot be the same"},
        {"the finish button as next", [](TWizardWindow &w) { w.Wizard.SetNextButton(&w.FinishButton); },
         "EQMTWizard_InvalidButton", "Back, Next and Finish Buttons cannot be the same"},
        {"a barrier without a route",
         [](TWizardWindow &w) {
             w.Run("First");
             w.Wizard.Routes.Delete(0);
             w.Wizard.DontGoBackFromHere();
         },
         "EQMTWizard_Assertion", "nil Route passed to UpdateButtons"},
    };
    for (const TErrorCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TWizardWindow window;
        try {
            c.Act(window);
            ADD_FAILURE() << "no error";
        } catch (const EQMTWizard_Error &e) {
            EXPECT_STREQ(e.ClassName(), c.ClassName);
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

TEST(QMTWizard, EventsCanVetoAMoveAndFollowIt)
{
    TWizardWindow window;
    std::vector<std::string> events;
    bool allowNext = false;
    window.Wizard.OnBeforeNext = [&](TQMTWizard &sender, bool &valid) {
        EXPECT_EQ(&sender, &window.Wizard);
        EXPECT_TRUE(valid);
        events.push_back("before next " + window.Page());
        valid = allowNext;
    };
    window.Wizard.OnAfterNext = [&](TQMTWizard &) { events.push_back("after next " + window.Page()); };
    window.Wizard.OnBeforeBack = [&](TQMTWizard &, bool &) { events.push_back("before back " + window.Page()); };
    window.Wizard.OnAfterBack = [&](TQMTWizard &) { events.push_back("after back " + window.Page()); };
    window.Wizard.OnFinished = [&](TQMTWizard &) { events.push_back("finished"); };

    window.Run("First Next");
    EXPECT_EQ(window.Page(), "p0");
    allowNext = true;
    window.NextButton.click();
    window.BackButton.click();
    window.Run("Last");
    window.FinishButton.click();
    EXPECT_EQ(events, (std::vector<std::string>{"before next p0", "before next p0", "after next p1",
                                                "before back p1", "after back p0", "finished"}));

    window.Wizard.OnBeforeBack = [](TQMTWizard &, bool &valid) { valid = false; };
    window.Run("Back");
    EXPECT_EQ(window.Page(), "p6");
}

TEST(QMTWizard, AClearedOrReplacedButtonNoLongerMoves)
{
    TWizardWindow window;
    window.Run("First");
    window.Wizard.SetNextButton(nullptr);
    window.NextButton.click();
    EXPECT_EQ(window.Page(), "p0");

    QPushButton other("Other");
    window.Wizard.SetNextButton(&other);
    window.NextButton.click();
    EXPECT_EQ(window.Page(), "p0");
    other.click();
    EXPECT_EQ(window.Page(), "p1");
    // The freed role takes the old button again.
    window.Wizard.SetBackButton(&window.NextButton);
    window.NextButton.click();
    EXPECT_EQ(window.Page(), "p0");
}

TEST(QMTWizard, RoutesAreNamedAndCopied)
{
    TQMTWizardRoutes routes;
    routes.Add("TCPIP");
    TQMTWizardRoute &unnamed = routes.Add();
    EXPECT_EQ(unnamed.Name(), "Route 1");
    EXPECT_EQ(routes.Find("Route 1"), &unnamed);
    EXPECT_EQ(routes.Find("tcpip"), nullptr);
    routes.Delete(0);
    EXPECT_EQ(routes.Add().Name(), "Route 2");

    TQMTWizardRoute source(7);
    source.SetName("Serial");
    source.SheetList = {"a", "b"};
    source.CantGoBackFrom = 1;
    unnamed.Assign(source);
    EXPECT_EQ(unnamed.Name(), "Route 1");
    EXPECT_EQ(unnamed.SheetList, source.SheetList);
    EXPECT_EQ(unnamed.CantGoBackFrom, 1);
}

} // namespace
