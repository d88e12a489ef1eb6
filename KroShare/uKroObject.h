#pragma once

// The common base of the objects that travel as references: records, lists
// and the listeners that watch them.
class TObject {
public:
    virtual ~TObject() = default;
};
