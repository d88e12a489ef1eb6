#pragma once

#include <QPixmap>

// The pictures of the shell's dialogs, drawn here so that they scale with
// no image files to ship. Window thread only.

// A battery block with a charge bar: the title picture of the About box.
QPixmap VeltoBatteryPicture(int size);
// A battery block with a warning sign: the error-code windows' picture.
QPixmap ErrorCodesPicture(int size);
// A clock face: the date-and-time dialog's picture.
QPixmap ClockPicture(int size);
