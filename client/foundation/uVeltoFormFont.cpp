#include "client/foundation/uVeltoFormFont.h"

QFont VeltoFormFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    return font;
}
