#pragma once

#include "KroShare/uKroExceptions.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

class QAbstractButton;
class QStackedWidget;
class QWidget;

KRO_DECLARE_EXCEPTION(EQMTWizard_Error, Exception);
KRO_DECLARE_EXCEPTION(EQMTWizard_NoPageControl, EQMTWizard_Error);
KRO_DECLARE_EXCEPTION(EQMTWizard_InvalidRoute, EQMTWizard_Error);
KRO_DECLARE_EXCEPTION(EQMTWizard_SheetNotFound, EQMTWizard_Error);
KRO_DECLARE_EXCEPTION(EQMTWizard_NoRouteEntries, EQMTWizard_Error);
KRO_DECLARE_EXCEPTION(EQMTWizard_InvalidButton, EQMTWizard_Error);
KRO_DECLARE_EXCEPTION(EQMTWizard_Assertion, EQMTWizard_Error);

// One route: the page names in the order the wizard takes them, and the
// barrier behind which Back does not go (0: none).
class TQMTWizardRoute {
public:
    explicit TQMTWizardRoute(int id) : FID(id) {}

    int ID() const { return FID; }
    // The name, or "Route <id>" when none was given; that text then becomes
    // the name, so lookups find the route under what the operator sees.
    const std::string &Name();
    void SetName(std::string name) { FName = std::move(name); }
    std::vector<std::string> SheetList;
    int CantGoBackFrom = 0;

    // Copies the pages and the barrier; the name stays.
    void Assign(const TQMTWizardRoute &source);

private:
    int FID;
    std::string FName;
};

// The wizard's routes. Ids count up from 0 and are never reused.
class TQMTWizardRoutes {
public:
    TQMTWizardRoute &Add(std::string name = {});
    void Delete(int index);
    int Count() const { return static_cast<int>(FItems.size()); }
    TQMTWizardRoute &operator[](int index) { return *FItems.at(index); }
    // Exact comparison of the names; nullptr when none matches.
    TQMTWizardRoute *Find(const std::string &name);

private:
    std::vector<std::unique_ptr<TQMTWizardRoute>> FItems;
    int FNextID = 0;
};

// Turns a page stack into a wizard that moves along one of several routes.
// Pages are known by their object names. Next and Back retrace the pages
// actually visited; the buttons' enabled states follow the position.
//
// Window thread only. The page stack and the buttons are borrowed: each must
// outlive the wizard or be cleared first (a destroyed button is dropped).
class TQMTWizard {
public:
    using TBeforeEvent = std::function<void(TQMTWizard &sender, bool &valid)>;
    using TNotifyEvent = std::function<void(TQMTWizard &sender)>;

    TQMTWizard() = default;
    ~TQMTWizard();
    TQMTWizard(const TQMTWizard &) = delete;
    TQMTWizard &operator=(const TQMTWizard &) = delete;

    QStackedWidget *PageControl() const { return FPageControl; }
    void SetPageControl(QStackedWidget *pageControl) { FPageControl = pageControl; }
    QAbstractButton *NextButton() const { return FNext.Button; }
    QAbstractButton *BackButton() const { return FBack.Button; }
    QAbstractButton *FinishButton() const { return FFinish.Button; }
    // Each hooks the button's click to Next, Back or OnFinished; a button
    // that already serves as one of the other two is refused.
    void SetNextButton(QAbstractButton *button);
    void SetBackButton(QAbstractButton *button);
    void SetFinishButton(QAbstractButton *button);

    TQMTWizardRoutes Routes;
    const std::string &CurrentRoute() const { return FCurrentRoute; }
    // Keeps the active page; resets the route's barrier.
    void SetCurrentRoute(const std::string &name);
    // The index of the active page in the page stack, -1 when none.
    int CurrentPage() const;
    // A page to go to on the next Next, or empty.
    std::string JumpTo;

    TBeforeEvent OnBeforeNext;
    TBeforeEvent OnBeforeBack;
    TNotifyEvent OnAfterNext;
    TNotifyEvent OnAfterBack;
    TNotifyEvent OnFinished;

    void First();
    void Last();
    void Next();
    void Back();
    // Makes the active page the barrier of the current route.
    void DontGoBackFromHere();

    // The pages visited on the current route, oldest first.
    const std::vector<std::string> &Track() const { return FTrack; }

private:
    struct TButtonHook {
        QPointer<QAbstractButton> Button;
        QMetaObject::Connection Click;
    };

    void Hook(TButtonHook &hook, QAbstractButton *button, const TButtonHook &other1,
              const TButtonHook &other2, std::function<void()> action);
    TQMTWizardRoute &CheckedRoute();
    QWidget *Page(const std::string &name) const;
    void Show(const std::string &name);
    int Position(const TQMTWizardRoute &route) const;
    int Position(const TQMTWizardRoute &route, const QWidget *page) const;
    void UpdateButtons(const TQMTWizardRoute *route, int position);
    static void Enable(const TButtonHook &hook, bool enabled);

    QPointer<QStackedWidget> FPageControl;
    TButtonHook FNext;
    TButtonHook FBack;
    TButtonHook FFinish;
    std::string FCurrentRoute;
    std::vector<std::string> FTrack;
};
