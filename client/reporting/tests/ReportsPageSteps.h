#pragma once

#include "client/foundation/uCvR3300Combobox.h"
#include "client/reporting/uNewReport.h"
#include "client/reporting/uReportForm.h"
#include "client/reporting/uTReportsView.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// What the operator saw of the wizard that "New" opened.
struct TWizardRun {
    std::string Title;
    // The report types with a visible button, in type order.
    std::vector<int> Shown;
    // The item the request saved; 0 when none was.
    int Requested = 0;
};

// Runs "New" on the page: in the wizard, the type's view with the named
// system picked in its picker, then "Generate the Report". Returns once the
// wizard has closed; one that stays open is closed, so the test goes on.
inline TWizardRun RequestThroughNew(TTReportsView &page, int reportType, const std::string &system)
{
    TWizardRun run;
    OnNextModal([&](QWidget &dialog) {
        auto *wizard = dynamic_cast<TfrmNewReport *>(&dialog);
        ASSERT_NE(wizard, nullptr);
        run.Title = wizard->windowTitle().toStdString();
        for (int type = 1; type <= 10; ++type)
            if (wizard->ReportButton(type)->isVisibleTo(wizard))
                run.Shown.push_back(type);
        const struct TCloser {
            TfrmNewReport &Wizard;
            ~TCloser()
            {
                if (Wizard.isVisible())
                    Wizard.reject();
            }
        } closer{*wizard};
        wizard->ReportAction(reportType)->trigger();
        TReportForm &view = *wizard->View(reportType);
        const int index = view.cbSites->findText(QString::fromStdString(system));
        ASSERT_GE(index, 0) << system;
        view.cbSites->setCurrentIndex(index);
        wizard->UpdateCommands();
        QTest::mouseClick(wizard->bnGenerate, Qt::LeftButton);
        run.Requested = wizard->LastRequestedID();
    });
    page.NewAction().trigger();
    return run;
}
