#include "reports/uReportPages.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportPages, ThePdfReplacesTheLastExtensionOnly)
{
    struct TCase {
        std::string Archive;
        std::string Pdf;
    };
    const TCase cases[] = {
        {"/var/reports/Report12.raf", "/var/reports/Report12.PDF"},
        {"/var/reports/Report.12.RAF", "/var/reports/Report.12.PDF"},
        {"/var/reports/Report", "/var/reports/Report.PDF"},
        {"/var/rep.orts/Report", "/var/rep.orts/Report.PDF"},
        {"Report.pdf", "Report.PDF"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(reports::PdfNameOf(c.Archive), c.Pdf) << c.Archive;
}

} // namespace
