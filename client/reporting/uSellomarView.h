#pragma once

#include "client/reporting/uReportForm.h"

#include <cstdint>

// The request view of one system's log (type 10). It keeps a system number
// of its own, which decides the request. Window thread only.
class TSellomarView : public TReportForm {
public:
    explicit TSellomarView(QWidget *parent = nullptr);

    void SetReportItem(model::TReportItem &item) override;
    bool GetCanRunReport() override { return FSellomarID > 0; }

    TCvVeltoDateSelect *dsRange;

protected:
    void SiteSelected(int id) override;
    void SiteSearched(int id) override;

private:
    std::int32_t FSellomarID = 0;
};
