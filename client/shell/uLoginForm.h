#pragma once

#include "client/foundation/uBaseVeltoForm.h"

class QFrame;

// The view the main window shows while nobody is logged in, and in place
// of a view whose class does not exist yet: one empty client panel.
// Window thread only.
class TLoginForm : public TBaseVeltoForm {
public:
    explicit TLoginForm(QWidget *parent = nullptr);

    QFrame &pnClient() const { return *FClient; }

private:
    QFrame *FClient;
};
