#include "testing/uMimeParts.h"

#include <sstream>
#include <strings.h>

std::string TMimePart::Header(const std::string &name) const
{
    for (const std::string &line : Headers)
        if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
            line[name.size()] == ':')
            return line.substr(name.size() + 2);
    return {};
}

TMimePart SplitMimePart(const std::string &text)
{
    TMimePart part;
    const auto end = text.find("\r\n\r\n");
    std::istringstream lines(text.substr(0, end));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !part.Headers.empty())
            part.Headers.back() += line;
        else
            part.Headers.push_back(line);
    }
    part.Body = end == std::string::npos ? "" : text.substr(end + 4);
    return part;
}

std::vector<TMimePart> MimeSubParts(const TMimePart &message)
{
    const std::string type = message.Header("Content-Type");
    const auto at = type.find("boundary=");
    if (at == std::string::npos)
        return {};
    std::string boundary = type.substr(at + 9);
    if (boundary.starts_with('"'))
        boundary = boundary.substr(1, boundary.find('"', 1) - 1);
    std::vector<TMimePart> parts;
    const std::string delimiter = "--" + boundary;
    auto start = message.Body.find(delimiter);
    while (start != std::string::npos) {
        start += delimiter.size();
        if (message.Body.compare(start, 2, "--") == 0)
            break;
        start += 2;  // CR LF
        const auto next = message.Body.find("\r\n" + delimiter, start);
        parts.push_back(SplitMimePart(message.Body.substr(start, next - start)));
        start = next == std::string::npos ? next : next + 2;
    }
    return parts;
}
