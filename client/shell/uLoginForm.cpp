#include "client/shell/uLoginForm.h"

#include <QFrame>
#include <QVBoxLayout>

TLoginForm::TLoginForm(QWidget *parent) : TBaseVeltoForm(parent)
{
    setObjectName("LoginForm");
    FClient = new QFrame(this);
    FClient->setObjectName("pnClient");
    Body().addWidget(FClient, 1);
}
