#pragma once

#include "client/reporting/uStringDetailTable.h"
#include "client/reporting/uStringDetailTableView.h"

#include <QColor>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// What the readings table's tests read off a table: captions, cell texts,
// and the colours as the table paints them.

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QColor &colour, std::ostream *out)
{
    *out << "RGB(" << colour.red() << "," << colour.green() << "," << colour.blue() << ")";
}

namespace stringdetailtable {

inline const QColor Warning(255, 182, 28);
inline const QColor Alarm(233, 75, 59);
inline const QColor Pending(236, 230, 171);
inline const QColor Measuring(150, 184, 224);

inline QStringList Captions(const TStringDetailTableModel &model, bool visibleOnly)
{
    QStringList captions;
    for (int column = 0; column < model.columnCount(); ++column)
        if (!visibleOnly || model.ColumnVisible(column))
            captions << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return captions;
}

inline QString Text(const TStringDetailTableModel &model, int row, int column, const QModelIndex &parent = {})
{
    return model.data(model.index(row, column, parent), Qt::DisplayRole).toString();
}

// The column of the type's value.
inline int ValueColumn(const TStringDetailTableModel &model, int type)
{
    for (int column = 0; column < model.Columns().Count(); ++column) {
        const TMeasurementTableColumn *record = model.Columns().GetItem(column);
        if (record->GetDeviceType() == type && record->GetFieldType() == 0)
            return column;
    }
    return -1;
}

// The table shown and painted; the colour inside the cell's left edge, and
// at its very top-left pixel, which the fill leaves out.
class TPaintedTable {
public:
    explicit TPaintedTable(TStringDetailTable &table) : FTable(table)
    {
        FTable.resize(1200, 700);
        FTable.show();
        FImage = FTable.viewport()->grab().toImage();
        FShown = FTable.grab().toImage();
    }
    QColor Inside(const QModelIndex &index) const
    {
        const QRect cell = FTable.visualRect(index);
        return FImage.pixelColor(cell.left() + 3, cell.center().y());
    }
    QColor Corner(const QModelIndex &index) const
    {
        const QRect cell = FTable.visualRect(index);
        return FImage.pixelColor(cell.left(), cell.top());
    }
    // The whole table, header included.
    const QImage &Shown() const { return FShown; }

private:
    TStringDetailTable &FTable;
    QImage FImage;
    QImage FShown;
};

// Saved for a person to look at when VELTO_SCREENSHOT_DIR names a folder.
inline void SaveScreenshot(const QImage &image, const char *name)
{
    const QString folder = qEnvironmentVariable("VELTO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(image.save(folder + "/" + name + ".png", "PNG"));
    }
}

} // namespace stringdetailtable
