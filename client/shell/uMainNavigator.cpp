#include "client/shell/uMainNavigator.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroVersion.h"
#include "client/foundation/uSecureAction.h"
#include "client/shell/uNavigationPanel.h"
#include "client/shell/uNavigatorPictures.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

using namespace kroshare;

namespace {

constexpr int NavigatorWidth = 240;
constexpr int SpacerHeight = 8;
constexpr int EntryHeight = 32;
constexpr int VersionPanelHeight = 27;
constexpr int DataTransferHeight = 96;
constexpr int LaptopDataTransferHeight = 126;
constexpr int ExportDataTransferExtra = 128;

const QColor GroupPanelEdge(199, 199, 202);
const QColor CaretColour(84, 104, 124);

// The entries' names the main window's rules use; the others are named
// after their command.
QString ButtonName(const QString &commandName)
{
    static const std::map<QString, QString> names = {
        {"anAlarmStatusView", "NavBtnAlarmStatus"}, {"anReportsView", "NavBtnReports"},
        {"anMemoryDownloadView", "NavBtnDownloads"}, {"anSiteConfigView", "NavBtnSites"},
        {"anManualImport", "NavBtnImport"},          {"anManualExport", "NavBtnExport"},
        {"anUserConfigView", "NavBtnUsers"},
    };
    const auto found = names.find(commandName);
    return found != names.end() ? found->second : "NavBtn" + commandName.mid(2);
}

TNavigationPanel *MakePanel(QWidget &owner, const QString &name, const QColor &edge)
{
    auto *panel = new TNavigationPanel(&owner);
    panel->setObjectName(name);
    panel->SetEdgeColor(edge);
    panel->SetDropShadowWidth(1);
    return panel;
}

// The height an unfolded group's panel needs for what it shows now.
int ContentHeight(const TNavigationPanel &panel)
{
    int height = 0;
    for (QObject *child : panel.children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isHidden())
            height += widget->height();
    return height;
}

} // namespace

TMainNavigator::TMainNavigator(const TViewActions &actions, QWidget *parent) : QWidget(parent)
{
    setObjectName("pNavigator");
    setFixedWidth(NavigatorWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TNavigationPanel *spacer = MakePanel(*this, "pNavSpacer", NavigationEdgeColour());
    spacer->SetPanelHeight(SpacerHeight);
    layout->addWidget(spacer);

    const QList<QPixmap> looks = NavigationButtonPictures(QSize(NavigatorWidth, EntryHeight));
    const QPixmap badge = NavigationBadgePicture();
    std::map<QString, TNavigationPanel *> panels;
    const std::vector<TViewCommand> &commands = ViewCommands();
    for (std::size_t row = 0; row < commands.size(); ++row) {
        const TViewCommand &command = commands[row];
        QWidget *owner = this;
        if (!command.NavGroup.isEmpty()) {
            TNavigationPanel *&panel = panels[command.NavGroup];
            if (!panel) {
                panel = MakePanel(*this, "pNav" + QString(command.NavGroup).remove(' ').remove('-'), GroupPanelEdge);
                layout->addWidget(panel);
                auto *group = new TNavigationGroup(panel);
                group->setObjectName("NavGroup" + QString(command.NavGroup).remove(' ').remove('-'));
                group->SetCaption(command.NavGroup);
                group->SetCarrotColor(CaretColour);
                group->resize(NavigatorWidth, EntryHeight);
                FGroups[command.NavGroup] = group;
            }
            owner = panel;
        }
        auto *button = new TNavigationButton(owner);
        button->setObjectName(ButtonName(command.Name));
        button->SetCaption(command.NavEntry);
        button->SetImages(looks);
        button->MyCounterImage().setPixmap(badge);
        button->resize(NavigatorWidth, EntryHeight);
        button->SetAction(actions.Actions.at(row));
        if (owner == this) {
            button->setFixedHeight(EntryHeight);
            layout->addWidget(button);
        }
        FButtons[command.Name] = button;
    }
    // Import and Export wait for ConfigureLaptopMode.
    NavBtnImport().hide();
    NavBtnExport().hide();
    for (const auto &[title, panel] : panels)
        panel->SetPanelHeight(ContentHeight(*panel));

    layout->addWidget(MakePanel(*this, "pNavFiller", NavigationEdgeColour()), 1);

    TNavigationPanel *bottom = MakePanel(*this, "pNavBottom", NavigationEdgeColour());
    bottom->SetPanelHeight(VersionPanelHeight);
    FVersionLabel = new QLabel(QString::fromStdString(ProgramVersion()), bottom);
    FVersionLabel->setObjectName("lblVeltoVersion");
    FVersionLabel->setAttribute(Qt::WA_TranslucentBackground);
    FVersionLabel->setAlignment(Qt::AlignCenter);
    FVersionLabel->resize(NavigatorWidth, VersionPanelHeight);
    layout->addWidget(bottom);
}

TNavigationButton &TMainNavigator::Button(const QString &commandName) const
{
    const auto found = FButtons.find(commandName);
    if (found == FButtons.end())
        throw EAssertionFailed("No navigator entry for " + commandName.toStdString());
    return *found->second;
}

TNavigationGroup &TMainNavigator::Group(const QString &title) const
{
    const auto found = FGroups.find(title);
    if (found == FGroups.end())
        throw EAssertionFailed("No navigator group " + title.toStdString());
    return *found->second;
}

TNavigationPanel &TMainNavigator::GroupPanel(const QString &title) const
{
    return *static_cast<TNavigationPanel *>(Group(title).parentWidget());
}

void TMainNavigator::SetDataTransferHeight(int height)
{
    GroupPanel("Data Transfer").SetPanelHeight(height);
}

void ConfigureLaptopMode(TMainNavigator &navigator, bool laptopEdition, bool exportEnabled, QAction &imports)
{
    imports.setEnabled(laptopEdition);
    navigator.NavBtnImport().setVisible(laptopEdition);
    // The rights may have shown the Export entry with its command; without
    // the marker file it stays hidden.
    navigator.NavBtnExport().setVisible(exportEnabled);
    int height = laptopEdition ? LaptopDataTransferHeight : DataTransferHeight;
    if (exportEnabled) {
        imports.setEnabled(true);
        navigator.NavBtnImport().setVisible(true);
        height += ExportDataTransferExtra;
    }
    navigator.SetDataTransferHeight(height);
}
