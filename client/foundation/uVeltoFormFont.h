#pragma once

#include <QFont>

// The font every base form and dialog starts from, Arial at 13 pixels, so
// all screens read alike; a descendant may change its own.
QFont VeltoFormFont();
