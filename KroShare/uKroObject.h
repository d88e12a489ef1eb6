#pragma once

namespace kroshare {

// The common base of the objects that travel as references: records, lists
// and the listeners that watch them.
class TObject {
public:
    virtual ~TObject() = default;
};

} // namespace kroshare
