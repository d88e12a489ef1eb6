#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// The report tests read the PDFs they print through the poppler tools.

// What a command line (of the PDF tools) writes to its standard output.
inline std::string CommandOutput(const std::string &command)
{
    std::string output;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// One field of pdfinfo's answer ("Pages", "Title", "Page size", ...).
inline std::string PdfInfo(const std::string &pdf, const std::string &field)
{
    const std::string info = "\n" + CommandOutput("pdfinfo '" + pdf + "' 2>&1");
    const std::size_t at = info.find("\n" + field + ":");
    if (at == std::string::npos)
        return "no " + field + " in: " + info;
    const std::size_t start = info.find_first_not_of(' ', at + field.size() + 2);
    return info.substr(start, info.find('\n', start) - start);
}

// pdftotext -layout of the file, or of one of its pages (from 1); an error
// of the tool reads as the text, so a failed check shows it.
inline std::string PdfText(const std::filesystem::path &pdf)
{
    return CommandOutput("pdftotext -layout '" + pdf.string() + "' - 2>&1");
}

inline std::string PdfPageText(const std::filesystem::path &pdf, int page)
{
    const std::string number = std::to_string(page);
    return CommandOutput("pdftotext -layout -f " + number + " -l " + number + " '" + pdf.string() + "' - 2>&1");
}

// The text with every run of blanks made one blank, and the "fi" and "fl"
// ligatures that a font may draw as their letters.
inline std::string Squeezed(const std::string &text)
{
    const std::string ligatures = std::regex_replace(text, std::regex("\xEF\xAC\x81"), "fi");
    return std::regex_replace(std::regex_replace(ligatures, std::regex("\xEF\xAC\x82"), "fl"), std::regex(" +"),
                              " ");
}

// Fonts of the PDF that are not embedded, by name.
inline std::vector<std::string> FontsNotEmbedded(const std::filesystem::path &pdf)
{
    std::istringstream lines(CommandOutput("pdffonts '" + pdf.string() + "' 2>&1"));
    std::vector<std::string> missing;
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        std::istringstream words(line);
        std::vector<std::string> tokens{std::istream_iterator<std::string>(words), {}};
        // name … emb sub uni object ID, after two heading lines
        if (n < 2 || tokens.size() < 6)
            continue;
        if (tokens[tokens.size() - 5] != "yes")
            missing.push_back(tokens[0]);
    }
    return missing;
}

// Each text is found after the one before it. Every text that is not is a
// failure of its own, so one check lists all that are missing; the search
// goes on after the last one found.
inline void ExpectInOrder(const std::string &text, const std::vector<std::string> &parts)
{
    std::size_t at = 0;
    for (const std::string &part : parts) {
        const std::size_t found = text.find(part, at);
        EXPECT_NE(found, std::string::npos) << "\"" << part << "\" after offset " << at << " in\n" << text;
        if (found != std::string::npos)
            at = found + part.size();
    }
}
