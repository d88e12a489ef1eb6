#pragma once

#include <string>
#include <string_view>
#include <vector>

// The file rules that the queue writers and the sending thread share.

// The files of an e-mail folder that are never attachments: the object file,
// the body, the producer's header lines, the server's responses, SMTP
// transcripts (Session-<n>.log), hidden files, and what an interrupted
// atomic write of a reserved file leaves ("Email.ini.XXXXXX").
bool IsAttachmentFile(std::string_view name);

// "Email<n>" with n from 0 to 1023, written without leading zeros.
bool IsEmailFolderName(std::string_view name);

// Hidden names: e-mails being built, temporary files. Never e-mails.
inline bool IsHiddenName(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

// Creates the folder with its parents when missing and makes it, whoever
// created it, the owner's alone (0700): test requests and results name SMTP
// servers and accounts. Raises std::filesystem::filesystem_error.
void MakePrivateFolder(const std::string &folder);

// Makes the folder's entries (new, renamed, removed) durable; failures are
// ignored, as the entries themselves were made.
void SyncFolder(const std::string &folder);

// The lines of a text file written by WriteLinesFile: LF or CR LF ends.
// Nothing when the file does not exist.
std::vector<std::string> ReadLinesFile(const std::string &fileName);
// The lines with CR LF between them, written atomically and flushed.
void WriteLinesFile(const std::string &fileName, const std::vector<std::string> &lines);
