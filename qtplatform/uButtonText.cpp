/*
 * Overrides the ButtonText role in all three palette groups and leaves other roles as they were,
 * for child widgets to inherit.
 */
#include "qtplatform/uButtonText.h"

#include <QPalette>
#include <QWidget>

void UseLegibleButtonText(QWidget &window)
{
    QPalette colours = window.palette();
    colours.setColor(QPalette::Active, QPalette::ButtonText, Qt::black);
    colours.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::black);
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, DisabledButtonTextColour);
    window.setPalette(colours);
}
