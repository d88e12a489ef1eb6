#pragma once

#include <string>
#include <vector>

// One part of a MIME message as a test reads it back from the SMTP sink:
// its header lines (folded lines joined) and its body.
struct TMimePart {
    std::vector<std::string> Headers;
    std::string Body;

    // The value of the first header of that name (any letter case); empty
    // when there is none.
    std::string Header(const std::string &name) const;
};

// A part's text: header lines, an empty line, the body.
TMimePart SplitMimePart(const std::string &text);
// The parts of a multipart message, by the boundary its Content-Type
// names; none when it names none.
std::vector<TMimePart> MimeSubParts(const TMimePart &message);
