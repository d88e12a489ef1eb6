#pragma once

#include <QWidget>

#include <cstdint>

class QAction;
class QFrame;
class QHBoxLayout;
class QSize;
class QToolButton;
class QVBoxLayout;

// The frame of a view shown inside the main window: a white body with a top
// bar whose left-aligned strip (PanelSite) takes the view's toolbar buttons.
// ID is the key of what the view shows, 0 for nothing; the main window makes
// each view once and it keeps its ID between showings. Window thread only.
class TBaseVeltoForm : public QWidget {
public:
    explicit TBaseVeltoForm(QWidget *parent = nullptr);
    // Runs after a descendant's destructor and before the widget base hides
    // the lists: they let go of the callbacks into the descendant.
    ~TBaseVeltoForm() override;

    std::int32_t ID() const { return FID; }
    // A descendant reloads its view for the key.
    virtual void SetID(std::int32_t value);
    // Set by the main window before each showing; a view with pages picks
    // its page by it.
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }

    // Asked before the program closes: false keeps it open (the view told
    // the operator why).
    virtual bool CloseQuery() { return true; }

    // Where the view's toolbar buttons go, from the left.
    QHBoxLayout &SiteBar() const { return *FSiteLayout; }
    // A flat, text-only button of the action at the size, added to the bar
    // as the next from the left; PanelSite owns it.
    QToolButton *AddSiteButton(QAction &action, const char *name, QSize size);
    // Below the top bar: where the view's content goes.
    QVBoxLayout &Body() const { return *FBodyLayout; }

protected:
    QFrame *pnBaseBody;
    QFrame *PanelSiteSelect;
    QFrame *CoolBar1;
    QFrame *PanelSite;

private:
    QHBoxLayout *FSiteLayout;
    QVBoxLayout *FBodyLayout;
    std::int32_t FID = 0;
    int FTag = 0;
};
