#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/ServiceWindowChecks.h"

#include <QGroupBox>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A control cut by its parent's edge and a group box off the middle of its
// window are faults; a window that fits has none.
TEST(LayoutFaults, CutControlsAndGroupsOffTheMiddle)
{
    const struct {
        QRect Group;
        QRect Button;
        std::size_t Faults;
    } cases[] = {
        {{8, 4, 284, 60}, {8, 20, 75, 25}, 0},
        {{8, 4, 244, 60}, {8, 20, 75, 25}, 1},   // 48 pixels right of the group, 8 left
        {{8, 4, 284, 60}, {220, 20, 75, 25}, 1}, // the button runs past the group's edge
        {{8, 4, 244, 60}, {8, 40, 75, 25}, 2},
    };
    for (const auto &c : cases) {
        QWidget window;
        window.setFixedSize(300, 70);
        auto *group = new QGroupBox("Group", &window);
        group->setObjectName("grpGroup");
        group->setGeometry(c.Group);
        (new QPushButton("Button", group))->setGeometry(c.Button);
        window.show();
        const std::vector<std::string> faults = LayoutFaults(window);
        std::string all;
        for (const std::string &fault : faults)
            all += fault + "\n";
        EXPECT_EQ(faults.size(), c.Faults) << all;
    }
}
