#include "emaildispatcher/uAlarmEmailObject.h"

#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroStrings.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace emaildispatcher {

namespace {

// Without an Attach line the content starts at the seventh character.
constexpr std::size_t ContentStartWithoutAttach = 6;
constexpr std::string_view AttachKey = "attach=";

// One line of the text: [Start, End) without its line break, Next the start
// of the line after it.
struct TLine {
    std::size_t Start;
    std::size_t End;
    std::size_t Next;
};

// The header lines: every line before the first empty one, and none after
// the Attach line, with which the content begins.
std::vector<TLine> HeaderLines(std::string_view text)
{
    std::vector<TLine> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        if (end > start && text[end - 1] == '\r')
            --end;
        if (end == start)
            break;
        lines.push_back({start, end, next});
        if (LowerCase(text.substr(start, AttachKey.size())) == AttachKey)
            break;
        start = next;
    }
    return lines;
}

// The key of a header line (before its first "="), nothing without one.
std::optional<std::string_view> KeyOf(std::string_view line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return line.substr(0, equals);
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (lf == std::string_view::npos)
            break;
        start = lf + 1;
    }
    return lines;
}

std::vector<std::string> ListOf(std::string_view value)
{
    std::vector<std::string> items = ReadCommaText(value);
    std::erase_if(items, [](const std::string &item) { return item.empty(); });
    return items;
}

int NumberOrZero(std::string_view text)
{
    text = Trim(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string ErrorText(const std::string &what, const std::string &path, int error)
{
    return what + " \"" + path + "\": " + std::strerror(error);
}

} // namespace

bool TAlarmEmailObject::LoadEmailFromAlarmFile(const std::string &path)
{
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        if (errno == ENOENT)
            return false;
        throw EInOutError(ErrorText("Cannot open the drop file", path, errno));
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(handle, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(handle);
            throw EInOutError(ErrorText("Cannot read the drop file", path, error));
        }
        if (n == 0)
            break;
        if (text.size() + static_cast<std::size_t>(n) > MaxAlarmFileSize) {
            ::close(handle);
            throw EInOutError("The drop file \"" + path + "\" is larger than " + std::to_string(MaxAlarmFileSize) +
                              " bytes");
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(handle);
    LoadFromText(text);
    return true;
}

void TAlarmEmailObject::LoadFromText(std::string_view ansi)
{
    // Lines and keys are found in the bytes as read (the keys are ASCII, a
    // line break is the same byte in both forms); only what is taken from
    // them is converted, so the seventh character is the file's.
    FText.assign(ansi);
    const std::string_view text = FText;
    Subject.clear();
    R3300ID = 0;
    Addresses.clear();
    SMSNumbers.clear();

    std::optional<std::size_t> contentStart;
    bool seenSubject = false, seenSite = false, seenTo = false, seenSMS = false;
    const auto take = [](bool &seen) { return !std::exchange(seen, true); };
    for (const TLine &line : HeaderLines(text)) {
        const std::string_view whole = text.substr(line.Start, line.End - line.Start);
        const auto key = KeyOf(whole);
        if (!key)
            continue;
        const std::string value = AnsiToUtf8(whole.substr(key->size() + 1));
        if (SameText(*key, "Subject") && take(seenSubject))
            Subject = value;
        else if (SameText(*key, "SiteID") && take(seenSite))
            R3300ID = NumberOrZero(value);
        else if (SameText(*key, "To") && take(seenTo))
            Addresses = ListOf(value);
        else if (SameText(*key, "SMS") && take(seenSMS))
            SMSNumbers = ListOf(value);
        else if (SameText(*key, "Attach"))
            contentStart = line.Start + AttachKey.size();
    }
    const std::size_t start = contentStart.value_or(std::min(ContentStartWithoutAttach, text.size()));
    Content = SplitLines(AnsiToUtf8(text.substr(start)));
}

std::string TAlarmEmailObject::TextOwing(const std::vector<std::string> &addresses,
                                         const std::vector<std::string> &numbers) const
{
    std::string result;
    std::size_t copied = 0;
    bool doneTo = false, doneSMS = false;
    const std::vector<TLine> header = HeaderLines(FText);
    for (const TLine &line : header) {
        const auto key = KeyOf(std::string_view(FText).substr(line.Start, line.End - line.Start));
        if (!key)
            continue;
        const std::vector<std::string> *list = nullptr;
        if (SameText(*key, "To") && !std::exchange(doneTo, true))
            list = &addresses;
        else if (SameText(*key, "SMS") && !std::exchange(doneSMS, true))
            list = &numbers;
        if (!list)
            continue;
        result.append(FText, copied, line.Start - copied);
        result.append(*key).append("=").append(Utf8ToAnsi(WriteCommaText(*list)));
        copied = line.End;
    }
    const bool attachLine =
        !header.empty() && LowerCase(std::string_view(FText).substr(header.back().Start, AttachKey.size())) == AttachKey;
    if (attachLine) {
        result.append(FText, copied);
        return result;
    }
    // Without an Attach line the content holds header lines, the ones just
    // changed among them: it follows an Attach line of its own, as it was.
    const std::size_t headerEnd = header.empty() ? 0 : header.back().Next;
    result.append(FText, copied, headerEnd - copied);
    // The last header line ends as it ended, CR and all.
    if (!result.empty() && result.back() != '\n')
        result.append(result.back() == '\r' ? "\n" : "\r\n");
    result.append("Attach=");
    for (const std::string &line : Content)
        result.append(Utf8ToAnsi(line)).append("\r\n");
    return result;
}

} // namespace emaildispatcher
