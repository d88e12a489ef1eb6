#pragma once

#include <string>

namespace kroshare {

// A counter kept in a file whose whole content is one decimal number (the
// export numbers, for one). Thread-safe: several objects, threads and
// processes may draw from the same file: each draw holds an exclusive lock on
// it, so no number is handed out twice.
class TFileIDSequencer {
public:
    // Creates the file with the content "1" when none exists.
    explicit TFileIDSequencer(std::string filename);

    // Advances the counter and answers the new value (2 on the first call
    // after creation). Answers 0 and leaves the file alone when its content
    // is not a positive integer. Raises EInOutError when the file cannot be
    // opened or written.
    int GetNextValue();

    const std::string &Filename() const { return FFilename; }

private:
    // Constant after construction.
    std::string FFilename;
};

} // namespace kroshare
