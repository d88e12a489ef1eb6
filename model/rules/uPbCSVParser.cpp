#include "model/rules/uPbCSVParser.h"

#include <algorithm>
#include <array>

namespace model {

namespace {

// The stream is read in blocks of this size; the semantics stay those of a
// byte-by-byte walk.
constexpr std::size_t BlockSize = 64 * 1024;

constexpr char LineFeed = '\n';

// Blanks and control characters, as the trimming of a field counts them.
constexpr bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

void Seek(std::istream &stream, std::int64_t position)
{
    stream.clear();
    stream.seekg(position);
}

// Calls `block` for each block read from the stream's position to its end.
template <typename TBlock>
void ReadBlocks(std::istream &stream, TBlock &&block)
{
    std::array<char, BlockSize> buffer;
    while (stream) {
        stream.read(buffer.data(), buffer.size());
        const std::streamsize count = stream.gcount();
        if (count <= 0)
            break;
        block(buffer.data(), static_cast<std::size_t>(count));
    }
}

} // namespace

std::int64_t TPbCSVParser::CountLines(std::istream &stream, std::int64_t startPosition)
{
    Seek(stream, startPosition);
    std::int64_t lines = 0;
    ReadBlocks(stream, [&](const char *data, std::size_t size) { lines += std::count(data, data + size, LineFeed); });
    return lines;
}

void TPbCSVParser::ParseFromStream(std::istream &stream, std::int64_t startPosition)
{
    Seek(stream, startPosition);
    std::int64_t row = 0;
    std::int64_t column = 0;
    std::string text;
    ReadBlocks(stream, [&](const char *data, std::size_t size) {
        const char *const end = data + size;
        while (data != end) {
            // The run up to the next separator or line feed joins the field
            // as it stands.
            const char *stop = std::find_if(data, end, [this](char c) { return c == Seperator || c == LineFeed; });
            text.append(data, stop);
            if (stop == end)
                break;
            Emit(row, column, text);
            text.clear();
            if (*stop == LineFeed) {
                if (OnProgress)
                    OnProgress();
                if (OnNewRow)
                    OnNewRow(row, column);
                ++row;
                column = 0;
            } else {
                ++column;
            }
            data = stop + 1;
        }
    });
    if (!text.empty()) {
        Emit(row, column, text);
        if (OnProgress)
            OnProgress();
    }
}

void TPbCSVParser::Emit(std::int64_t row, std::int64_t column, std::string &text) const
{
    const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank).base();
    text.erase(last, text.end());
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), IsBlank));
    const TFieldEvent &event = row == 0 && CSVOptions.contains(pbFirstRowIsHeader) ? OnNewColumnHeader : OnValue;
    if (event)
        event(row, column, text);
}

} // namespace model
