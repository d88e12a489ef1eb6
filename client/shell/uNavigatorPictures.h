#pragma once

#include <QList>
#include <QPixmap>
#include <QSize>

// The navigator's pictures, drawn here so that no image files ship.
// Window thread only.

// The looks of an entry of the given size: picture 0 selected, picture 1
// under the mouse (a button's Images).
QList<QPixmap> NavigationButtonPictures(QSize size);
// The badge behind an entry's count, 48 x 22.
QPixmap NavigationBadgePicture();
