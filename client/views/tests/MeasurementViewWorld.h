#pragma once

#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/views/tests/ViewsWorld.h"
#include "client/views/uEventGraphPanel.h"
#include "client/views/uMeasurementViewNew.h"
#include "model/measurements/uDeviceInputDataDetail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace model;

// The Graph by Event page on the seeded world: one view per test, a
// top-level window of its own on the offscreen platform, its trace colours
// from a seeded generator. The view goes before the client logs out.
class MeasurementViewWorld : public ViewsWorld {
protected:
    void SetUp() override
    {
        ViewsWorld::SetUp();
        FSettings = VeltoClientIniConsts();
        NewView();
    }
    void TearDown() override
    {
        View.reset();
        SetVeltoClientIniConsts(FSettings);
        ViewsWorld::TearDown();
    }

    void NewView()
    {
        View.reset();
        View = std::make_unique<TMeasurementViewNew>();
        auto generator = std::make_shared<std::mt19937>(73);
        View->SetColourDraw([generator] { return std::uniform_int_distribution<int>(0, 255)(*generator); });
        View->resize(1400, 900);
        View->show();
        QCoreApplication::processEvents();
    }

    static bool Near(TDateTime a, TDateTime b) { return std::abs(a.Value - b.Value) < OneSecond / 2; }

    // The top-level row of the event list starting at stamp; -1 when none.
    int RowAt(TDateTime stamp) const
    {
        const std::vector<TEventDisplay> &rows = View->EventRows().Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (Near(rows[i].TimeStamp, stamp))
                return static_cast<int>(i);
        return -1;
    }
    // Exactly the blocks of the numbers checked on the Block tab.
    void CheckBlocks(const std::set<int> &numbers)
    {
        for (int row = 0; row < View->clbMonoblocks->count(); ++row) {
            QListWidgetItem *item = View->clbMonoblocks->item(row);
            item->setCheckState(numbers.count(item->text().toInt()) ? Qt::Checked : Qt::Unchecked);
        }
    }
    std::vector<int> CheckedBlocks() const
    {
        std::vector<int> numbers;
        for (int row = 0; row < View->clbMonoblocks->count(); ++row)
            if (View->clbMonoblocks->item(row)->checkState() == Qt::Checked)
                numbers.push_back(View->clbMonoblocks->item(row)->text().toInt());
        return numbers;
    }
    // North's string on the Block tab, the type's radio button checked.
    void SelectString(int number, int type = 1)
    {
        View->cbStrings->setCurrentIndex(View->cbStrings->findData(number));
        View->cbStrings->activated(View->cbStrings->currentIndex());
        for (QRadioButton *button : View->MeasurementTypeButtons())
            if (button->property("tag").toInt() == type)
                button->click();
    }
    // The blocks of North's string plotted on the graph from the event at
    // stamp, through the graph's add button.
    void PlotBlocks(int graph, int string, const std::set<int> &blocks, TDateTime stamp, int type = 1)
    {
        if (View->R3300ID() != Seed().North)
            View->SetID(Seed().North);
        SelectString(string, type);
        CheckBlocks(blocks);
        const int row = RowAt(stamp);
        ASSERT_GE(row, 0);
        View->vstEvents->SelectRow(row);
        (graph == 1 ? View->bnAdd1 : View->bnAdd2)->click();
    }
    TGraphDetailRefs &Traces(int graph) const { return View->Graph(graph).Traces(); }
    static int Points(const TGraphDetailRef &trace) { return trace.Series()->data()->size(); }

    std::unique_ptr<TMeasurementViewNew> View;

private:
    TVeltoClientIniConsts FSettings;
};
