/*
 * Reads the server's user and password from a file of shell-style assignments. The file is loaded
 * up to a fixed size and handed to the parser, which goes line by line and passes the two wanted
 * values to ParseValue for unquoting. Unreadable files raise EInOutError, while bad content raises
 * EConvertError.
 */
#include "testing/uFirebirdServer.h"

#include "KroShare/uKroExceptions.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

using namespace kroshare;

namespace {

constexpr std::size_t MaxFileSize = 64 * 1024;

bool IsBlank(char c)
{
    // Counting the carriage return as blank lets lines that end in CR LF parse like the others.
    return c == ' ' || c == '\t' || c == '\r';
}

// Inside double quotes a backslash escapes only these.
bool IsEscapable(char c)
{
    return c == '$' || c == '`' || c == '"' || c == '\\';
}

// One shell word: unquoted text, '…' taken as is, "…" with its backslash
// escapes. Ends at a blank; only a comment may follow.
std::string ParseValue(std::string_view name, std::string_view rest)
{
    // Quoted and unquoted pieces that touch form one value: a'b c'"d" gives ab cd.
    std::string value;
    std::size_t i = 0;
    while (i < rest.size() && !IsBlank(rest[i])) {
        const char c = rest[i++];
        if (c != '\'' && c != '"') {
            value += c;
            continue;
        }
        for (;; ++i) {
            if (i == rest.size())
                throw EConvertError("Unterminated quote in the value of " + std::string(name));
            if (rest[i] == c)
                break;
            // The backslash is skipped and the next character taken as it is, so an escaped quote
            // does not end the value. Before other characters the backslash stays.
            if (c == '"' && rest[i] == '\\' && i + 1 < rest.size() && IsEscapable(rest[i + 1]))
                ++i;
            value += rest[i];
        }
        ++i;
    }
    while (i < rest.size() && IsBlank(rest[i]))
        ++i;
    // A # counts as a comment only after a blank: x #y gives x, but x#y is taken whole.
    if (i < rest.size() && rest[i] != '#')
        throw EConvertError("Unexpected text after the value of " + std::string(name));
    return value;
}

} // namespace

TFirebirdServerCredentials ParseFirebirdServerCredentials(std::string_view text)
{
    std::optional<std::string> user;
    std::optional<std::string> password;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is taken whole and empties the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        while (!line.empty() && IsBlank(line.front()))
            line.remove_prefix(1);
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, equals);
        // The name must match exactly, so a line with a blank before the equals sign or a leading
        // export is passed over. A later assignment replaces an earlier one.
        if (name == "ISC_USER")
            user = ParseValue(name, line.substr(equals + 1));
        else if (name == "ISC_PASSWORD")
            password = ParseValue(name, line.substr(equals + 1));
    }
    if (!user || user->empty())
        throw EConvertError("No ISC_USER in the Firebird server's credentials");
    if (!password || password->empty())
        throw EConvertError("No ISC_PASSWORD in the Firebird server's credentials");
    return {std::move(*user), std::move(*password)};
}

TFirebirdServerCredentials ReadFirebirdServerCredentials(const std::string &fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw EInOutError("Cannot read the Firebird server's credentials from " + fileName + ": " +
                          std::strerror(errno));
    // Room for one byte over the limit tells a file of exactly 65536 bytes, which is accepted,
    // from a longer one, without reading the rest.
    std::string text(MaxFileSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > MaxFileSize)
        throw EConvertError(fileName + " is too large to hold the Firebird server's credentials");
    return ParseFirebirdServerCredentials(text);
}
