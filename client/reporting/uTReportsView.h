#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uBaseVeltoForm.h"

#include <QPixmap>
#include <Qt>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace kroshare;

class QAction;
class TClientReportInfo;
class TReportInfo;
class TVirtualNode;
class TVirtualStringTree;
class TVirtualTreeSync;

// The Reports page: the report files of the local reports folder and the
// reports this client requested that are not downloaded yet. A report the
// server announces as made is downloaded and opened without being asked.
//
// Window thread only: bus deliveries, actions and server calls all run
// there. The report manager singleton must outlive the view.
class TTReportsView : public TBaseVeltoForm {
public:
    // debug: the item's parameters go to the clipboard on a focus change.
    explicit TTReportsView(QWidget *parent = nullptr, bool debug = CommandLineParameterSet("-debug"));
    ~TTReportsView() override;

    TClientReportInfo &ReportList() const { return *FReportInfo; }
    const TIntegerList &ReportTypes() const { return FReportTypes; }
    TVirtualStringTree &Tree() const { return *vstReports; }
    // The entry a row shows; null when its key names none.
    TReportInfo *EntryOf(const TVirtualNode &node) const;
    std::optional<std::int32_t> SelectedReport() const { return FSelectedReport; }
    int SortColumnIndex() const { return FSortColumnIndex; }
    Qt::SortOrder SortColumnDirection() const { return FSortColumnDirection; }

    QAction &NewAction() const { return *actNew; }
    QAction &ViewAction() const { return *actView; }
    QAction &DeleteAction() const { return *actDelete; }
    QAction &RefreshAction() const { return *actRefresh; }

    // The page's operations, as its buttons run them. NewReport shows the
    // wizard modally and returns once it is closed.
    void NewReport();
    void ViewReport();
    void DeleteReport();
    void Refresh();
    // A click on the column's header.
    void HeaderClick(int column);
    // The bus callback.
    void ReportStatusChange(const std::string &name);

private:
    void BuildLayout();
    void SetupTree();
    void SyncRows();
    void FocusChanged(TVirtualNode *node);
    void DownloadAnnounced();
    void WarnFailed();
    void SetDefaultButtonStates();
    void SetButtonStates();
    // Sorts the rows by FSortColumnIndex and FSortColumnDirection.
    void SortRows();
    int CompareRows(const TVirtualNode &first, const TVirtualNode &second, int column) const;

    // A row's node data: its entry's key (first, where the tree sync puts
    // it), then its row's place in FSortKeys while a sort runs.
    struct TRowData {
        std::int32_t Key = 0;
        std::int32_t SortSlot = -1;
    };
    // One row's values of the sortable columns, read before the sort so
    // that the compare looks up no entries; the file name is the entry's.
    struct TSortKey {
        bool Listed = false;  // whether the row's key names an entry
        const std::string *Filename = nullptr;
        TDateTime Date;
        int State = 0;
    };

    const bool FDebug;
    TVirtualStringTree *vstReports = nullptr;
    QAction *actNew = nullptr;
    QAction *actView = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRefresh = nullptr;

    // The list's pictures: by report type, and the PDF and CSV file.
    std::array<QPixmap, 11> FTypeImages;
    std::array<QPixmap, 2> FFileImages;
    std::unique_ptr<TClientReportInfo> FReportInfo;
    std::unique_ptr<TVirtualTreeSync> FSync;
    TIntegerList FReportTypes;
    std::optional<std::int32_t> FSelectedReport;
    int FSortColumnIndex = 2;
    Qt::SortOrder FSortColumnDirection = Qt::DescendingOrder;
    // The header's own direction, toggled before each click's sort.
    Qt::SortOrder FHeaderDirection = Qt::AscendingOrder;
    // Reports whose download failed once: their error is not shown again.
    std::set<int> FDownloadFailed;
    // Filled for one sort, by row.
    std::vector<TSortKey> FSortKeys;
    // Last, so that it goes first and nothing reaches a view half gone.
    TCVLocalMessage FListener{"TTReportsView"};
};
