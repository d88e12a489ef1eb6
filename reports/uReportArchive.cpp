/*
 * Turns a recorded report into one flat byte stream and back. Write and Read are mirrored halves
 * that work on a QIODevice, and the four public functions supply a memory buffer or a file to
 * them. The order in which Write emits its fields is the format, so a change there needs the same
 * change in Read and a new format version. Refusals leave through Fail as EReportArchiveError, so
 * a caller gets a whole report or an exception, not a partial report.
 */
#include "reports/uReportArchive.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include <zlib.h>

namespace reports {

namespace {

// The stream version every archive of format 1 is written with; a reader
// accepts what it was built to read.
constexpr QDataStream::Version WrittenStreamVersion = QDataStream::Qt_6_0;
constexpr std::uint32_t OldestStreamVersion = QDataStream::Qt_6_0;

// qCompress's output: the expanded size (big-endian) and the zlib stream.
constexpr qsizetype CompressedHeaderBytes = 4;

// More than any paper's half: a margin the PDF writer could not place.
constexpr double MaxMarginMm = 200;

[[noreturn]] void Fail(const std::string &message)
{
    throw EReportArchiveError(message);
}

void Write(QIODevice &device, const TRecordedReport &report)
{
    QDataStream out(&device);
    out.setVersion(WrittenStreamVersion);
    const TReportPageSetup &setup = report.Setup;
    out << quint32(ArchiveMagic) << quint32(ArchiveFormatVersion) << quint32(WrittenStreamVersion)
        << quint8(setup.Paper == TPaperSize::A4 ? 0 : 1)
        << quint8(setup.Orientation == QPageLayout::Portrait ? 0 : 1) << setup.MarginsMm.left()
        << setup.MarginsMm.top() << setup.MarginsMm.right() << setup.MarginsMm.bottom() << setup.Title
        << setup.Creator << quint32(report.Pages.size());
    for (const QPicture &page : report.Pages) {
        // fromRawData wraps the picture's own bytes without copying; this holds because page
        // outlives the statement and qCompress returns a new array.
        const QByteArray packed = qCompress(QByteArray::fromRawData(page.data(), page.size()));
        // The length counts the packed bytes with qCompress's four-byte size in front, so a page
        // packed to 1000 bytes takes 1004 in the archive.
        out << quint32(packed.size());
        out.writeRawData(packed.constData(), int(packed.size()));
    }
    // A stream keeps its first error and skips later writes, so one check after the last page
    // covers them all.
    if (out.status() != QDataStream::Ok)
        Fail("The report archive cannot be written");
}

// The stream's state after each read tells truncation apart from the rest.
void CheckRead(const QDataStream &in, const char *what)
{
    // Tested first because the check below is also true for ReadPastEnd and would call a short
    // file damaged.
    if (in.status() == QDataStream::ReadPastEnd)
        Fail(std::string("The report archive is truncated in its ") + what);
    if (in.status() != QDataStream::Ok)
        Fail(std::string("The report archive is damaged in its ") + what);
}

// Refuses 2 and above, since the callers only compare with 0 and would take a 7 for the second
// choice.
quint8 ReadChoice(QDataStream &in, const char *what)
{
    quint8 value = 0;
    in >> value;
    CheckRead(in, what);
    if (value > 1)
        Fail(std::string("The report archive names an unknown ") + what + " " + std::to_string(value));
    return value;
}

QPicture ReadPage(QDataStream &in, std::uint32_t number, TArchiveLimits limits)
{
    const std::string page = "page " + std::to_string(number);
    quint32 length = 0;
    in >> length;
    CheckRead(in, page.c_str());
    // Compared before the array is allocated, so a huge stated length in a short file costs no
    // memory.
    if (length > in.device()->bytesAvailable())
        Fail("The report archive is truncated in its " + page);
    // Fewer than four bytes cannot hold the stated size read below, and the subtraction passed to
    // uncompress would wrap around.
    if (length < CompressedHeaderBytes)
        Fail("The report archive's " + page + " does not expand");
    QByteArray packed(length, Qt::Uninitialized);
    if (in.readRawData(packed.data(), int(length)) != int(length))
        Fail("The report archive is truncated in its " + page);

    const auto *head = reinterpret_cast<const unsigned char *>(packed.constData());
    // Most significant byte first: 00 00 01 2C gives 1 * 256 + 44 = 300 bytes.
    const std::uint32_t stated = std::uint32_t(head[0]) << 24 | std::uint32_t(head[1]) << 16 |
                                 std::uint32_t(head[2]) << 8 | std::uint32_t(head[3]);
    // Must come before the buffer of that size is made. A page of exactly the limit, 67108864
    // bytes by default, still passes.
    if (stated > limits.MaxPageBytes)
        Fail("The report archive's " + page + " states " + std::to_string(stated) +
             " bytes, more than the limit of " + std::to_string(limits.MaxPageBytes));
    QPicture picture;
    // qCompress gives an empty array its size alone.
    if (stated == 0)
        return picture;
    // Expanded by zlib into exactly the stated size: qUncompress would grow
    // its buffer past a stated size that is too small.
    QByteArray data(qsizetype(stated), Qt::Uninitialized);
    // Goes in as the buffer's capacity and comes back as the number of bytes produced. Data that
    // expands past the stated size makes uncompress fail; data that falls short returns Z_OK, and
    // only the comparison of the two sizes catches it.
    uLongf expanded = stated;
    const int result = uncompress(reinterpret_cast<Bytef *>(data.data()), &expanded,
                                  reinterpret_cast<const Bytef *>(packed.constData()) + CompressedHeaderBytes,
                                  uLong(length - CompressedHeaderBytes));
    if (result != Z_OK || expanded != stated)
        Fail("The report archive's " + page + " does not expand to its stated " + std::to_string(stated) +
             " bytes");
    // setData copies the bytes, so the picture does not depend on the local array.
    picture.setData(data.constData(), uint(data.size()));
    return picture;
}

TRecordedReport Read(QIODevice &device, TArchiveLimits limits)
{
    QDataStream in(&device);
    in.setVersion(WrittenStreamVersion);
    quint32 magic = 0, format = 0, streamVersion = 0;
    in >> magic;
    CheckRead(in, "header");
    // Settled before the versions are looked at, so a foreign file is not reported as an unknown
    // format. A file of under four bytes has already failed as truncated.
    if (magic != ArchiveMagic)
        Fail("The file is not a report archive");
    in >> format;
    CheckRead(in, "header");
    if (format != ArchiveFormatVersion)
        Fail("The report archive has the unknown format version " + std::to_string(format));
    in >> streamVersion;
    CheckRead(in, "header");
    // The upper bound is the newest stream version of the Qt this was built with; a later one
    // could encode the fields below differently.
    if (streamVersion < OldestStreamVersion || streamVersion > quint32(QDataStream::Qt_DefaultCompiledVersion))
        Fail("The report archive has the unknown stream version " + std::to_string(streamVersion));
    // The numbers read so far are plain quint32 values, encoded alike in every stream version; the
    // strings and doubles that follow are read by the stated one.
    in.setVersion(int(streamVersion));

    TRecordedReport report;
    TReportPageSetup &setup = report.Setup;
    setup.Paper = ReadChoice(in, "paper size") == 0 ? TPaperSize::A4 : TPaperSize::Letter;
    setup.Orientation = ReadChoice(in, "orientation") == 0 ? QPageLayout::Portrait : QPageLayout::Landscape;
    double left = 0, top = 0, right = 0, bottom = 0;
    in >> left >> top >> right >> bottom >> setup.Title >> setup.Creator;
    CheckRead(in, "header");
    // The condition is negated so that NaN fails too: both comparisons are false for it, and a
    // plain test for below 0 or above the maximum would let it through.
    for (const double margin : {left, top, right, bottom})
        if (!(margin >= 0 && margin <= MaxMarginMm))
            Fail("The report archive states margins outside 0 to " + std::to_string(int(MaxMarginMm)) + " mm");
    setup.MarginsMm = QMarginsF(left, top, right, bottom);
    quint32 pages = 0;
    in >> pages;
    CheckRead(in, "header");
    if (pages > limits.MaxPages)
        Fail("The report archive states " + std::to_string(pages) + " pages, more than the limit of " +
             std::to_string(limits.MaxPages));
    // The cap tested above bounds this reservation, as no page data has backed the stated count
    // yet.
    report.Pages.reserve(pages);
    for (quint32 number = 1; number <= pages; ++number)
        report.Pages.push_back(ReadPage(in, number, limits));
    // Leftover bytes mean the page count and the content disagree, so the report is refused
    // although all its pages were read.
    if (!in.atEnd())
        Fail("The report archive holds data after its last page");
    return report;
}

} // namespace

QByteArray ArchiveBytesOf(const TRecordedReport &report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Write(buffer, report);
    return bytes;
}

TRecordedReport ReportOfArchiveBytes(const QByteArray &bytes, TArchiveLimits limits)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Read(buffer, limits);
}

void WriteReportArchive(const TRecordedReport &report, const std::string &fileName)
{
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly))
        Fail("The report archive " + fileName + " cannot be created: " + file.errorString().toStdString());
    Write(file, report);
    // Moves the temporary file into place and reports write errors that surface only on flushing.
    // When Write throws before this, the temporary file is discarded and an earlier archive of
    // that name stays as it was.
    if (!file.commit())
        Fail("The report archive " + fileName + " cannot be written: " + file.errorString().toStdString());
}

TRecordedReport ReadReportArchive(const std::string &fileName, TArchiveLimits limits)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        Fail("The report archive " + fileName + " cannot be opened: " + file.errorString().toStdString());
    return Read(file, limits);
}

} // namespace reports
