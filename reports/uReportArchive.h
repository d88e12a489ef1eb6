#pragma once

#include "KroShare/uKroExceptions.h"
#include "reports/uReportPages.h"

#include <QByteArray>

#include <cstdint>
#include <string>

using namespace kroshare;

// The report archive: a recorded report as a file that the conversion
// library turns into a PDF later, possibly on another machine. The file is a
// QDataStream (big-endian, its stream version stated in the header):
//
//   quint32 magic "VRPA", quint32 format version, quint32 stream version,
//   quint8 paper, quint8 orientation, 4 x double margins in mm (left, top,
//   right, bottom), QString title, QString creator, quint32 page count,
//   then per page: quint32 length and that many bytes of qCompress'ed
//   QPicture data.
//
// An archive is outside input: the reader checks every count and size
// against its limits before it allocates or expands anything.

namespace reports {

// A file that is not a readable report archive, or a report that cannot be
// written as one.
KRO_DECLARE_EXCEPTION(EReportArchiveError, Exception);

inline constexpr std::uint32_t ArchiveMagic = 0x56525041; // "VRPA"
inline constexpr std::uint32_t ArchiveFormatVersion = 1;

// The reader's caps; the defaults hold a 500-page report with room to spare.
struct TArchiveLimits {
    std::uint32_t MaxPages = 20000;
    // Of one page's picture data, expanded.
    std::uint32_t MaxPageBytes = 64u << 20;
};

// Writes the report to a byte array in the archive format.
QByteArray ArchiveBytesOf(const TRecordedReport &report);
// Reads a report from archive bytes; raises EReportArchiveError when they
// are not a complete archive within the limits.
TRecordedReport ReportOfArchiveBytes(const QByteArray &bytes, TArchiveLimits limits = {});

// Writes the archive file (through a temporary file, so a reader never sees
// it half written); raises EReportArchiveError when it cannot.
void WriteReportArchive(const TRecordedReport &report, const std::string &fileName);
// Reads an archive file; raises EReportArchiveError for a missing or
// unreadable file or one that is not an archive within the limits.
TRecordedReport ReadReportArchive(const std::string &fileName, TArchiveLimits limits = {});

} // namespace reports
