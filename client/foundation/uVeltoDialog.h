#pragma once

#include <QDialog>

#include <string>

class QFrame;
class QHBoxLayout;
class QLabel;
class TCvGradientPanel;

// The frame of the client's modal dialogs: a title bar (hidden unless a
// dialog shows it), a white body for the dialog's fields and a command bar
// along the bottom for its buttons, which sit to the right. Centred on its
// owner. Window thread only.
class TVeltoDialog : public QDialog {
public:
    explicit TVeltoDialog(QWidget *owner = nullptr);

    // The title bar's text, as the descendant gives it.
    std::string Title() const;

protected:
    QFrame *pnTitle;
    QFrame *Shape1;
    TCvGradientPanel *CvGradientPanel3;
    QLabel *lbTitle;
    QLabel *Image1;
    QFrame *pnBody;
    QFrame *pnCommands;
    QHBoxLayout *FCommandsLayout;
};
