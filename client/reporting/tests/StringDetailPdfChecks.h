#pragma once

#include "client/reporting/uReportTableData.h"
#include "reports/tests/ReportPdfText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

// Checks both string-detail reports share: their cells as data and their
// PDFs read back through the PDF tools.

// The cell of a table column on a row (0 is the first block), the last one
// given when there are several; null when there is none.
inline const TReportTableData *CellOf(const TReportTableDatas &cells, const std::string &column, int row)
{
    const TReportTableData *found = nullptr;
    for (const TReportTableData *cell : cells.Records())
        if (cell->GetColumnName() == column && cell->GetRowNumber() == row)
            found = cell;
    return found;
}

// The shared footer on every page: the report's name, the printing time
// and "Page <n> of <m>".
inline void ExpectFooterOnEveryPage(const std::string &pdf)
{
    const int pages = std::stoi(PdfInfo(pdf, "Pages"));
    for (int page = 1; page <= pages; ++page)
        ExpectInOrder(Squeezed(PdfPageText(pdf, page)),
                      {"String Detail Report", "Printed on:",
                       "Page " + std::to_string(page) + " of " + std::to_string(pages)});
}

// What the archive route leaves: the PDF at the requested name, neither the
// archive nor the converter's own ".PDF" beside it, and the text of the
// straight print (the printing times may differ by a minute).
inline void ExpectArchivedLikeStraight(const std::string &archived, const std::string &straight)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(archived)) << archived;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(archived).replace_extension(".raf")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(archived).replace_extension(".PDF")));
    const std::regex printedOn("Printed on:[^\n]*");
    EXPECT_EQ(std::regex_replace(Squeezed(PdfText(archived)), printedOn, "Printed on:"),
              std::regex_replace(Squeezed(PdfText(straight)), printedOn, "Printed on:"));
}
