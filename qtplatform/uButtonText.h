#pragma once

#include <QColor>

class QWidget;

// The style's own disabled button text is a light grey on its light-grey
// buttons, too faint to read; a window's buttons take dark text, and a
// dimmer grey while disabled that still reads and tells the states apart.
inline const QColor DisabledButtonTextColour(0x66, 0x66, 0x66);

// Sets window's button text colours for all its buttons: black while
// enabled, DisabledButtonTextColour while disabled. Called from the GUI
// thread while the window is being built.
void UseLegibleButtonText(QWidget &window);
