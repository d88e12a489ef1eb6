#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <string>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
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
    // Shows the title bar, hidden unless a dialog asks for it, with the
    // title and the picture beside it.
    void ShowTitleBar(const QString &title, const QPixmap &picture);
    // A button appended at the right of the command bar, named for the
    // dialog's tests and scripts.
    QPushButton *AddCommandButton(const QString &caption, const char *name);

    QFrame *pnTitle;
    QFrame *Shape1;
    TCvGradientPanel *CvGradientPanel3;
    QLabel *lbTitle;
    QLabel *Image1;
    QFrame *pnBody;
    QFrame *pnCommands;
    QHBoxLayout *FCommandsLayout;
};
