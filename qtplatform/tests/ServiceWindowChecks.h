#pragma once

#include "qtplatform/tests/WidgetLegibility.h"
#include "qtplatform/tests/WindowShot.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

// What every service window's test checks of it: its texts and layout as a
// user sees them, and Start and Stop.

// The window's child of that name, else the test stops.
template <typename T>
T &Child(QWidget &window, const char *name)
{
    T *child = window.findChild<T *>(name);
    if (!child)
        throw std::runtime_error(std::string("no ") + name);
    return *child;
}

// One line per fault of the laid-out window, empty when none: a visible
// control that reaches past its parent's edge is cut, and a group box that
// leaves a wider margin on one side of its parent than on the other does not
// span the window it was drawn for.
inline std::vector<std::string> LayoutFaults(QWidget &window)
{
    std::vector<std::string> faults;
    const auto name = [](const QWidget &widget) {
        return std::string(widget.metaObject()->className()) + " \"" + widget.objectName().toStdString() + "\"";
    };
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        QWidget *parent = widget->parentWidget();
        if (!widget->isVisible() || widget->isWindow() || !parent)
            continue;
        if (!parent->rect().contains(widget->geometry()))
            faults.push_back(name(*widget) + ": reaches past the edge of " + name(*parent));
        if (qobject_cast<QGroupBox *>(widget)) {
            const int left = widget->geometry().left();
            const int right = parent->width() - 1 - widget->geometry().right();
            if (std::abs(left - right) > 1)
                faults.push_back(name(*widget) + ": margins " + std::to_string(left) + " and " +
                                 std::to_string(right) + " in " + name(*parent));
        }
    }
    return faults;
}

// For a shown window: every text fits and reads, each button both enabled
// and disabled (LegibilityFaults), the layout has no fault, and a picture of
// the window is taken and saved as name (SaveWindowShot).
inline void ExpectWindowReads(QWidget &window, const std::string &name)
{
    ASSERT_TRUE(window.isVisible());
    QCoreApplication::processEvents();
    for (const std::string &fault : LegibilityFaults(window))
        ADD_FAILURE() << fault;
    for (const std::string &fault : LayoutFaults(window))
        ADD_FAILURE() << fault;
    EXPECT_FALSE(window.grab().isNull());
    SaveWindowShot(window, name);
}

// One press of a window's Start or Stop, and whether the service runs after it.
struct TStartStopPress {
    QAbstractButton *Button;
    bool Running;
};

// Presses the buttons in order; after each the service runs as said, and
// Start and Stop each are enabled exactly while the other is not. why() says
// what went wrong when the service does not run as said.
inline void ExpectStartAndStop(QAbstractButton &start, QAbstractButton &stop,
                               std::initializer_list<TStartStopPress> presses, const std::function<bool()> &running,
                               const std::function<std::string()> &why = [] { return std::string(); })
{
    EXPECT_TRUE(start.isEnabled());
    EXPECT_FALSE(stop.isEnabled()) << "Stop is disabled at first";
    for (const TStartStopPress &press : presses) {
        SCOPED_TRACE(press.Button->text().toStdString());
        press.Button->click();
        ASSERT_EQ(running(), press.Running) << why();
        EXPECT_EQ(start.isEnabled(), !press.Running);
        EXPECT_EQ(stop.isEnabled(), press.Running);
    }
}
