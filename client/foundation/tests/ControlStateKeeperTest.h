#pragma once

#include <QCheckBox>

// A check box of a class of its own, which the control-state keeper passes
// over: only the exact kept classes count.
class TDerivedCheckBox : public QCheckBox {
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;
};
