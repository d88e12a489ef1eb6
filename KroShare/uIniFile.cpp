/*
 * Reads and writes settings files made of [section] headers and key=value lines. Reads hold FLock
 * while they look a value up in the index that Parsed() supplies, either kept from an earlier call
 * or built afresh from the file. Changes to single keys or sections hold the process-wide
 * WriteLock while they load the lines, edit them in place and save, so comments and unknown lines
 * survive. Save puts a complete new file in place of the old one, after which Keep renews the kept
 * index. Where both locks are needed, WriteLock comes first and FLock second.
 */
#include "KroShare/uIniFile.h"

#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "platform/uFileHandle.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kroshare {

namespace fs = std::filesystem;
using platform::TFileHandle;

// The file as lines without their line ends, the form in which edits are made.
struct TIniFile::TContent {
    // Remembered from Load so that Save puts the mark back.
    bool byteOrderMark = false;
    std::vector<std::string> lines;
    // The last line has no line end after it.
    bool lastLineCut = false;
};

// What reads need of the file; the first section of a name holds that
// name's keys, and a section's first key of a name holds that name's value.
struct TIniFile::TParsed {
    struct TSection {
        // Key names and values in file order.
        std::vector<std::pair<std::string, std::string>> Keys;
        // Position in Keys of a name's first occurrence. Positions stay valid while Keys grows,
        // where pointers to its elements would not.
        std::map<std::string, std::size_t, TTextLess> KeyIndex;
    };
    // Every section header's name in file order.
    std::vector<std::string> SectionNames;
    // Parse keeps a pointer to the current section while it adds others; a map does not move its
    // elements.
    std::map<std::string, TSection, TTextLess> Sections;
    // First is a line number counted from 1 and is set together with the first count.
    TIgnoredLines Ignored;
    TLineCount ControlLines;
    bool LastLineCut = false;

    // Answers null when the section or the key is missing, so a key with an empty value can be
    // told from no key. The pointer leads into this object and is good only as long as the object
    // is.
    const std::string *Find(std::string_view section, std::string_view key) const
    {
        const auto found = Sections.find(Trim(section));
        if (found == Sections.end())
            return nullptr;
        const auto at = found->second.KeyIndex.find(Trim(key));
        return at == found->second.KeyIndex.end() ? nullptr : &found->second.Keys[at->second].second;
    }
};

namespace {

constexpr off_t MaxFileSize = 16 * 1024 * 1024;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Read-modify-write of one file must not interleave within the process.
std::mutex WriteLock;

// Other: a line no read understands.
enum class TLineKind { Comment, Other, Section, Key };

struct TLine {
    TLineKind kind = TLineKind::Other;
    std::string_view name;
    std::string_view value;
};

// Sorts one line by its first characters. The name and value are views into the text passed in,
// which must outlive the result. A semicolon opens a comment only at the start of a line, and the
// first equals sign divides: " Path = a=b ; c" gives the key "Path" and the value "a=b ; c". Blank
// lines count as comments, so they are not reported as ignored.
TLine ParseLine(std::string_view text)
{
    text = Trim(text);
    if (text.empty() || text.front() == ';')
        return {TLineKind::Comment, {}, {}};
    if (text.front() == '[') {
        // Text after the bracket is dropped: "[Main] x" names the section "Main". Without a
        // closing bracket the line is Other and does not end the section before it.
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return {};
        return {TLineKind::Section, Trim(text.substr(1, close - 1)), {}};
    }
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return {};
    const std::string_view key = Trim(text.substr(0, equals));
    // A line such as "=5" has no name to look up and is Other.
    if (key.empty())
        return {};
    return {TLineKind::Key, key, Trim(text.substr(equals + 1))};
}

using TLines = std::vector<std::string>;

// Finds the first header of that name, the same one whose keys Parse indexes, so that edits touch
// the section that reads use.
std::optional<std::size_t> FindSection(const TLines &lines, std::string_view section)
{
    section = Trim(section);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TLine line = ParseLine(lines[i]);
        if (line.kind == TLineKind::Section && SameText(line.name, section))
            return i;
    }
    return std::nullopt;
}

// The index of the line after the section's last line.
std::size_t SectionEnd(const TLines &lines, std::size_t header)
{
    // Starts after the header, which would otherwise end the search at once. For the last section
    // the result is lines.size().
    std::size_t i = header + 1;
    while (i < lines.size() && ParseLine(lines[i]).kind != TLineKind::Section)
        ++i;
    return i;
}

// Answers the first matching key of the first matching section, which is the line that supplies
// the value to reads.
std::optional<std::size_t> FindKey(const TLines &lines, std::string_view section, std::string_view key)
{
    const auto header = FindSection(lines, section);
    if (!header)
        return std::nullopt;
    key = Trim(key);
    const std::size_t end = SectionEnd(lines, *header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        const TLine line = ParseLine(lines[i]);
        if (line.kind == TLineKind::Key && SameText(line.name, key))
            return i;
    }
    return std::nullopt;
}

// A tab is a blank; a lone CR, a NUL or DEL has no place in a text line.
bool IsControlCharacter(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == '\x7F';
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Refuses names that would not read back as written: the key "a=b" would come back as "a", and one
// that starts with a semicolon would become a comment. Line breaks are sought in the untrimmed
// text.
void CheckNames(std::string_view section, std::string_view key)
{
    if (Trim(section).empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos)
        throw EIniFileException("Invalid section name \"" + std::string(section) + "\"");
    const std::string_view trimmedKey = Trim(key);
    if (trimmedKey.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos ||
        trimmedKey.front() == '[' || trimmedKey.front() == ';')
        throw EIniFileException("Invalid key name \"" + std::string(key) + "\"");
}

// Takes the error as an argument because clean-up calls made before it may change errno.
[[noreturn]] void RaiseWriteError(const std::string &fileName, int error)
{
    throw EIniFileException("Unable to write to " + fileName + ": " + std::strerror(error));
}

} // namespace

TIniFile::TIniFile(std::string fileName) : TIniFile(std::move(fileName), false) {}

TIniFile::TIniFile(std::string fileName, bool keepParsed) : FFileName(std::move(fileName)), FKeepParsed(keepParsed) {}

// Defaulted here because TParsed is a complete type only in this file.
TIniFile::~TIniFile() = default;

// A missing file gives empty content, so reads answer their defaults and the first write creates
// the file. Other failures must throw: taken as empty, an unreadable file would be replaced by one
// that holds only the new key.
TIniFile::TContent TIniFile::Load() const
{
    TContent content;
    const TFileHandle file(open(FFileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        if (errno == ENOENT)
            return content;
        throw EIniFileException("Unable to read " + FFileName + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (fstat(file.Get(), &info) != 0)
        throw EIniFileException("Unable to read " + FFileName + ": " + std::strerror(errno));
    // Checked before the buffer is allocated, as its size comes from the file.
    if (info.st_size > MaxFileSize)
        throw EIniFileException("Settings file " + FFileName + " is larger than 16 MiB");

    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    const ssize_t size = platform::ReadAt(file.Get(), text.data(), text.size(), 0);
    if (size < 0)
        throw EIniFileException("Unable to read " + FFileName + ": " + std::strerror(errno));
    // Fewer bytes than fstat announced may arrive, for instance when the file has shrunk since.
    text.resize(static_cast<std::size_t>(size));

    std::string_view rest = text;
    if (rest.starts_with(ByteOrderMark)) {
        content.byteOrderMark = true;
        rest.remove_prefix(ByteOrderMark.size());
    }
    // "a\r\nb" gives the lines "a" and "b" with lastLineCut set; "a\r\n" gives only "a", with no
    // empty line after it and the flag clear. The flag is set anew for each line, so the last one
    // decides.
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        content.lines.emplace_back(line);
        content.lastLineCut = end == std::string_view::npos;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return content;
}

namespace {

// 0666 less the process's umask, read without changing it (umask() would,
// for a moment, for every thread).
mode_t NewFileMode()
{
    // The value is octal: a umask of 0022 gives 0666 & ~0022 = 0644.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Umask:"))
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    // Used when the status file cannot be read or has no such line.
    return 0644;
}

} // namespace

// Writes the whole content to a temporary file and renames it over the target, so other readers
// find either the old file or the new one, never half of one. Each line gets CR LF, whatever line
// end it had before.
void TIniFile::Save(TContent &content) const
{
    std::string text = content.byteOrderMark ? std::string(ByteOrderMark) : std::string();
    for (const std::string &line : content.lines) {
        text += line;
        text += "\r\n";
    }

    // Replace the file a link points to, not the link.
    std::error_code ec;
    std::string target = FFileName;
    if (fs::is_symlink(fs::symlink_status(FFileName, ec))) {
        target = fs::weakly_canonical(FFileName, ec).string();
        if (ec)
            RaiseWriteError(FFileName, ec.value());
    }

    static std::atomic<unsigned> sequence{0};
    // Lies beside the target because rename() works only within one file system. The process
    // number and the counter keep simultaneous saves apart, and O_EXCL refuses a name that exists.
    const std::string temp = target + ".tmp" + IntToStr(static_cast<int>(getpid())) + "_" +
                             IntToStr(static_cast<int>(++sequence));
    const TFileHandle file(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.IsOpen())
        RaiseWriteError(FFileName, errno);
    // Owner-only until the content is written; then the old file's mode, or
    // for a new file the one open() would have given it.
    struct stat old {};
    const bool keepMode = stat(target.c_str(), &old) == 0;
    const mode_t mode = keepMode ? old.st_mode & 07777 : NewFileMode();
    // A file rewritten keeps its owner where this process may give it (root
    // may): an administrator who edits a service's file leaves it the service's.
    const bool keepOwner = keepMode && (old.st_uid != geteuid() || old.st_gid != getegid());
    // The steps stop at the first failure. The content is synced before the rename, so that a
    // crash cannot leave the name on a file whose data never reached the disk. EPERM from fchown
    // is accepted: the new file then belongs to this process.
    if (!platform::WriteAt(file.Get(), text, 0) || fchmod(file.Get(), mode) != 0 ||
        (keepOwner && fchown(file.Get(), old.st_uid, old.st_gid) != 0 && errno != EPERM) ||
        fsync(file.Get()) != 0 || rename(temp.c_str(), target.c_str()) != 0) {
        // Saved first, as unlink() may overwrite errno.
        const int error = errno;
        unlink(temp.c_str());
        RaiseWriteError(FFileName, error);
    }
    // Each line was just written with a line end, and Keep parses this same content next.
    content.lastLineCut = false;
}

// Builds the read index in one pass. For the lines "x=1", "[A]", "a=1", "a=2", "[A]", "b=3" it
// reports one ignored line, the first, and lists A twice in SectionNames. Section A holds both "a"
// entries, Find answers "1" for "a", and "b" is not found.
std::unique_ptr<const TIniFile::TParsed> TIniFile::Parse(const TContent &content)
{
    auto parsed = std::make_unique<TParsed>();
    parsed->LastLineCut = content.lastLineCut;
    TParsed::TSection *section = nullptr;
    for (std::size_t i = 0; i < content.lines.size(); ++i) {
        // The count goes up only for lines that have such a character; the first of them also sets
        // First.
        if (std::ranges::any_of(content.lines[i], IsControlCharacter) && parsed->ControlLines.Count++ == 0)
            parsed->ControlLines.First = i + 1;
        const TLine line = ParseLine(content.lines[i]);
        switch (line.kind) {
        case TLineKind::Comment:
            break;
        case TLineKind::Section: {
            parsed->SectionNames.emplace_back(line.name);
            const auto [at, added] = parsed->Sections.try_emplace(std::string(line.name));
            // A repeated section's keys are never read.
            section = added ? &at->second : nullptr;
            break;
        }
        case TLineKind::Key:
            if (section) {
                // Must come before the append: the current size is the position the new pair will
                // get. For a repeated key try_emplace changes nothing, so the first one stays
                // indexed.
                section->KeyIndex.try_emplace(std::string(line.name), section->Keys.size());
                section->Keys.emplace_back(line.name, line.value);
                break;
            }
            // A key of a repeated section is well formed, one before the
            // first section belongs to none.
            if (!parsed->SectionNames.empty())
                break;
            [[fallthrough]];
        case TLineKind::Other:
            if (parsed->Ignored.Count++ == 0)
                parsed->Ignored.First = i + 1;
            break;
        }
    }
    return parsed;
}

// The caller holds FLock and must not use the reference after letting it go, since another call
// may replace the index.
const TIniFile::TParsed &TIniFile::Parsed() const
{
    // Without FKeepParsed the file is read on each call. With it, changes made from outside stay
    // unseen until this object next writes.
    if (!FParsed || !FKeepParsed)
        FParsed = Parse(Load());
    return *FParsed;
}

// Called with WriteLock held, after any save. Without a kept index there is nothing to renew, as
// the next read loads the file.
void TIniFile::Keep(const TContent &content)
{
    if (!FKeepParsed)
        return;
    // Parsed before FLock is taken, so readers wait only for the exchange of the pointer.
    auto parsed = Parse(content);
    const std::lock_guard lock(FLock);
    FParsed = std::move(parsed);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    const std::lock_guard lock(FLock);
    const std::string *value = Parsed().Find(section, key);
    // The copy is made while the lock is still held, as the pointer leads into FParsed.
    return std::string(value ? std::string_view(*value) : defaultValue);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    const std::lock_guard lock(FLock);
    const std::string *value = Parsed().Find(section, key);
    // Text that is no integer gives the default, just as a missing key does.
    return value ? StrToIntDef(*value, defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // Any integer but 0 is true, so "-1" is true, while a word such as "yes" gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // Names and value are checked before the file is loaded, so a refused call changes nothing.
    CheckNames(section, key);
    // The rest of such a value would be read back as lines of its own.
    if (HasLineBreak(value))
        throw EIniFileException("Invalid value for key \"" + std::string(key) + "\": line breaks are not allowed");
    const std::string line = std::string(Trim(key)) + "=" + std::string(value);

    const std::lock_guard lock(WriteLock);
    // Loaded afresh even when an index is kept, so that changes made by others since then are not
    // written over with old content.
    TContent content = Load();
    TLines &lines = content.lines;
    if (const auto at = FindKey(lines, section, key)) {
        // The key keeps its spelling in the file.
        lines[*at] = std::string(ParseLine(lines[*at]).name) + "=" + std::string(value);
    } else if (const auto header = FindSection(lines, section)) {
        // After the section's last key, so comments that open the next
        // section stay with it.
        std::size_t insertAt = *header + 1;
        // With "[A]", "a=1", "; note", "[B]" the section ends at 3 and insertAt becomes 2, so the
        // new key goes between "a=1" and the comment. In a section without keys it goes right
        // under the header.
        const std::size_t end = SectionEnd(lines, *header);
        for (std::size_t i = *header + 1; i < end; ++i)
            if (ParseLine(lines[i]).kind == TLineKind::Key)
                insertAt = i + 1;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
    } else {
        // Sets the new section off with a blank line, unless the file is empty or already ends in
        // one.
        if (!lines.empty() && !Trim(lines.back()).empty())
            lines.emplace_back();
        std::string sectionLine = "[";
        sectionLine += Trim(section);
        sectionLine += ']';
        lines.push_back(std::move(sectionLine));
        lines.push_back(line);
    }
    Save(content);
    // Not reached when Save throws, so a kept index never shows a change that was not written.
    Keep(content);
}

// Builds the file from the given sections alone. The old one is not loaded, so its comments, other
// sections and byte order mark are not carried over.
void TIniFile::Rewrite(const std::vector<TSectionValues> &sections)
{
    TContent content;
    for (const TSectionValues &section : sections) {
        // "Key" is merely a valid name that lets the section name be checked even when the section
        // has no values.
        CheckNames(section.Name, "Key");
        if (!content.lines.empty())
            content.lines.emplace_back();
        content.lines.push_back("[" + std::string(Trim(section.Name)) + "]");
        for (const auto &[key, value] : section.Values) {
            CheckNames(section.Name, key);
            if (HasLineBreak(value))
                throw EIniFileException("Invalid value for key \"" + key + "\": line breaks are not allowed");
            content.lines.push_back(std::string(Trim(key)) + "=" + value);
        }
    }
    // Taken only now: the content is complete and checked, and does not depend on the file.
    const std::lock_guard lock(WriteLock);
    Save(content);
    Keep(content);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const
{
    // A header without keys under it counts as no section.
    return !ReadSection(section).empty();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    const std::lock_guard lock(FLock);
    return Parsed().Find(section, key) != nullptr;
}

// Lists names in file order, a repeated key as often as it occurs. A missing section and one
// without keys both give an empty list.
std::vector<std::string> TIniFile::ReadSection(std::string_view section) const
{
    const std::lock_guard lock(FLock);
    const TParsed &parsed = Parsed();
    std::vector<std::string> keys;
    if (const auto found = parsed.Sections.find(Trim(section)); found != parsed.Sections.end())
        for (const auto &[name, value] : found->second.Keys)
            keys.push_back(name);
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    const std::lock_guard lock(FLock);
    return Parsed().SectionNames;
}

TIniFile::TIgnoredLines TIniFile::IgnoredLines() const
{
    const std::lock_guard lock(FLock);
    return Parsed().Ignored;
}

TIniFile::TLineCount TIniFile::ControlCharacterLines() const
{
    const std::lock_guard lock(FLock);
    return Parsed().ControlLines;
}

bool TIniFile::LastLineCut() const
{
    const std::lock_guard lock(FLock);
    return Parsed().LastLineCut;
}

// Removes the first section of that name from its header up to the next header, including comments
// in between. If the name occurs again further down, reads then find that section's keys.
void TIniFile::EraseSection(std::string_view section)
{
    const std::lock_guard lock(WriteLock);
    TContent content = Load();
    if (const auto header = FindSection(content.lines, section)) {
        const std::size_t end = SectionEnd(content.lines, *header);
        content.lines.erase(content.lines.begin() + static_cast<std::ptrdiff_t>(*header),
                            content.lines.begin() + static_cast<std::ptrdiff_t>(end));
        // Saved only when something was removed, so a missing section neither creates nor rewrites
        // the file.
        Save(content);
    }
    // Done even without a removal, as the content was just loaded and may hold changes made by
    // others.
    Keep(content);
}

// Removes the one line that reads use; a second line with the same key in that section then
// supplies the value.
void TIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    const std::lock_guard lock(WriteLock);
    TContent content = Load();
    if (const auto at = FindKey(content.lines, section, key)) {
        content.lines.erase(content.lines.begin() + static_cast<std::ptrdiff_t>(*at));
        Save(content);
    }
    Keep(content);
}

} // namespace kroshare
