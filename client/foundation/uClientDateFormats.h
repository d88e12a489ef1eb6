#pragma once

#include "KroShare/uKroDateTime.h"

#include <string>

using namespace kroshare;

// The client's date and time forms, all by the locale in force (QLocale()):
// what lists, tables, captions and file names show. A value that is no
// date-time gives an empty text. Window thread, or any thread that leaves
// the default locale alone.

// The short date, a blank, the short time: captions, lists, legends.
std::string DisplayDateTime(TDateTime value);
// The short date, a blank, the long time (seconds, no zone): tables.
std::string TableDateTime(TDateTime value);
// The short date.
std::string DisplayDate(TDateTime value);
// The short date with the characters file names cannot hold replaced by
// "-": the report program keeps only what follows a "/".
std::string FileNameDate(TDateTime value);
// The short date and the long time with those characters replaced: "-" in
// the date, "." in the time.
std::string FileNameDateTime(TDateTime value);
// The long time with those characters replaced by ".".
std::string FileNameTime(TDateTime value);
