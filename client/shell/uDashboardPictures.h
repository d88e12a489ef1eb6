#pragma once

#include <QList>
#include <QPixmap>

// The pictures a dashboard row draws from, by index. Rows show the system
// alarm indicator (index 13) and its flash frame (index 15); the other
// places are empty.
using TDashboardImageList = QList<QPixmap>;

inline constexpr int DashboardAlarmImage = 13;
inline constexpr int DashboardAlarmFlashImage = 15;

// The set of pictures of the given size in pixels (16, 24 or 32), drawn
// here so that no image files ship. Window thread only.
TDashboardImageList DashboardImages(int pixels);
