#pragma once

#include <functional>
#include <memory>

class QWidget;
class TReportForm;

// Makes the request view of one report type, parented as given.
using TReportViewFactory = std::function<std::unique_ptr<TReportForm>(QWidget *parent)>;

// The request views by report type, from which the new-report wizard makes
// one view per type it knows. Window thread only.
//
// Sets the type's factory (empty: none) and answers the one it replaces.
TReportViewFactory RegisterReportView(int reportType, TReportViewFactory factory);
// The type's factory; empty when none is registered.
TReportViewFactory ReportViewFactory(int reportType);

// Registers the request views built here; the program calls it at start,
// the tests' fixtures before making a wizard.
void registerReportViewClasses();
