#include "client/settings/uQMTWizard.h"

#include <QAbstractButton>
#include <QStackedWidget>

#include <algorithm>

const std::string &TQMTWizardRoute::Name()
{
    if (FName.empty())
        FName = "Route " + std::to_string(FID);
    return FName;
}

void TQMTWizardRoute::Assign(const TQMTWizardRoute &source)
{
    SheetList = source.SheetList;
    CantGoBackFrom = source.CantGoBackFrom;
}

TQMTWizardRoute &TQMTWizardRoutes::Add(std::string name)
{
    auto &route = *FItems.emplace_back(std::make_unique<TQMTWizardRoute>(FNextID++));
    route.SetName(std::move(name));
    return route;
}

void TQMTWizardRoutes::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError("Route index out of bounds");
    FItems.erase(FItems.begin() + index);
}

TQMTWizardRoute *TQMTWizardRoutes::Find(const std::string &name)
{
    for (auto &route : FItems)
        if (route->Name() == name)
            return route.get();
    return nullptr;
}

TQMTWizard::~TQMTWizard()
{
    for (auto *hook : {&FNext, &FBack, &FFinish})
        QObject::disconnect(hook->Click);
}

void TQMTWizard::Hook(TButtonHook &hook, QAbstractButton *button, const TButtonHook &other1,
                      const TButtonHook &other2, std::function<void()> action)
{
    if (button && (button == other1.Button || button == other2.Button))
        throw EQMTWizard_InvalidButton("Back, Next and Finish Buttons cannot be the same");
    QObject::disconnect(hook.Click);
    hook.Button = button;
    hook.Click = button ? QObject::connect(button, &QAbstractButton::clicked, std::move(action))
                        : QMetaObject::Connection();
}

void TQMTWizard::SetNextButton(QAbstractButton *button)
{
    Hook(FNext, button, FBack, FFinish, [this] { Next(); });
}

void TQMTWizard::SetBackButton(QAbstractButton *button)
{
    Hook(FBack, button, FNext, FFinish, [this] { Back(); });
}

void TQMTWizard::SetFinishButton(QAbstractButton *button)
{
    Hook(FFinish, button, FNext, FBack, [this] {
        if (OnFinished)
            OnFinished(*this);
    });
}

void TQMTWizard::SetCurrentRoute(const std::string &name)
{
    TQMTWizardRoute *route = Routes.Find(name);
    if (!route)
        throw EQMTWizard_InvalidRoute("Invalid Route Name");
    FCurrentRoute = name;
    route->CantGoBackFrom = 0;
}

int TQMTWizard::CurrentPage() const
{
    return FPageControl ? FPageControl->currentIndex() : -1;
}

TQMTWizardRoute &TQMTWizard::CheckedRoute()
{
    if (!FPageControl)
        throw EQMTWizard_NoPageControl("Wizard does not have a Page Control assigned");
    TQMTWizardRoute *route = Routes.Find(FCurrentRoute);
    if (!route)
        throw EQMTWizard_InvalidRoute("Wizard does not have a valid route assigned");
    return *route;
}

QWidget *TQMTWizard::Page(const std::string &name) const
{
    const QString objectName = QString::fromStdString(name);
    for (int i = 0; i < FPageControl->count(); ++i)
        if (QWidget *page = FPageControl->widget(i); page->objectName() == objectName)
            return page;
    throw EQMTWizard_SheetNotFound("Route contains a tab sheet that cannot be found");
}

void TQMTWizard::Show(const std::string &name)
{
    FPageControl->setCurrentWidget(Page(name));
}

int TQMTWizard::Position(const TQMTWizardRoute &route) const
{
    return Position(route, FPageControl->currentWidget());
}

int TQMTWizard::Position(const TQMTWizardRoute &route, const QWidget *page) const
{
    for (std::size_t i = 0; i < route.SheetList.size(); ++i)
        if (Page(route.SheetList[i]) == page)
            return static_cast<int>(i);
    return -1;
}

void TQMTWizard::Enable(const TButtonHook &hook, bool enabled)
{
    if (hook.Button)
        hook.Button->setEnabled(enabled);
}

void TQMTWizard::UpdateButtons(const TQMTWizardRoute *route, int position)
{
    if (!route)
        throw EQMTWizard_Assertion("nil Route passed to UpdateButtons");
    if (position < 0)
        return;
    const int count = static_cast<int>(route->SheetList.size());
    Enable(FBack, position > 0 && position > route->CantGoBackFrom);
    Enable(FNext, position < count - 1);
    Enable(FFinish, position >= count - 1);
}

void TQMTWizard::First()
{
    TQMTWizardRoute &route = CheckedRoute();
    FTrack.clear();
    if (route.SheetList.empty())
        throw EQMTWizard_NoRouteEntries("Selected Route does not have any entries");
    const std::string name = route.SheetList.front();
    Show(name);
    route.CantGoBackFrom = 0;
    FTrack.push_back(name);
    UpdateButtons(&route, 0);
}

void TQMTWizard::Last()
{
    TQMTWizardRoute &route = CheckedRoute();
    if (route.SheetList.empty())
        throw EQMTWizard_NoRouteEntries("Selected Route does not have any entries");
    const std::string name = route.SheetList.back();
    Show(name);
    FTrack.push_back(name);
    UpdateButtons(&route, static_cast<int>(route.SheetList.size()) - 1);
}

void TQMTWizard::Next()
{
    TQMTWizardRoute &route = CheckedRoute();
    bool valid = true;
    if (OnBeforeNext)
        OnBeforeNext(*this, valid);
    if (!valid)
        return;
    if (!JumpTo.empty()) {
        const std::string name = JumpTo;
        QWidget *page = Page(name);
        FPageControl->setCurrentWidget(page);
        FTrack.push_back(name);
        JumpTo.clear();
        UpdateButtons(&route, Position(route, page));
    } else if (const int p = Position(route); p < 0) {
        First();
    } else if (p < static_cast<int>(route.SheetList.size()) - 1) {
        const std::string name = route.SheetList[p + 1];
        Show(name);
        FTrack.push_back(name);
        UpdateButtons(&route, p + 1);
    }
    if (OnAfterNext)
        OnAfterNext(*this);
}

void TQMTWizard::Back()
{
    TQMTWizardRoute &route = CheckedRoute();
    bool valid = true;
    if (OnBeforeBack)
        OnBeforeBack(*this, valid);
    if (!valid)
        return;
    if (const int p = Position(route); p < 0) {
        First();
    } else if (p > 0 && p < route.CantGoBackFrom) {
        route.CantGoBackFrom = 0;
    } else if (p > route.CantGoBackFrom && FTrack.size() > 1) {
        // Only a visited page is a way back: a page shown by other means has
        // nothing before it on the track and stays.
        FTrack.pop_back();
        QWidget *page = Page(FTrack.back());
        FPageControl->setCurrentWidget(page);
        UpdateButtons(&route, Position(route, page));
    }
    if (OnAfterBack)
        OnAfterBack(*this);
}

void TQMTWizard::DontGoBackFromHere()
{
    if (!FPageControl)
        throw EQMTWizard_NoPageControl("Wizard does not have a Page Control assigned");
    // Without a current route there is no route to hold the barrier.
    TQMTWizardRoute *route = Routes.Find(FCurrentRoute);
    const int position = route ? std::max(Position(*route), 0) : 0;
    if (route)
        route->CantGoBackFrom = position;
    UpdateButtons(route, position);
}
