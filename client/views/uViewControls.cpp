/*
 * Free helpers that share no state, plus a clickable label: they clone model objects, split link
 * text, fetch a logo and fill check lists.
 */
#include "client/views/uViewControls.h"

#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "model/inputs/uDeviceInput.h"
#include "protocol/uCvServerModule.h"

#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>
#include <filesystem>
#include <system_error>

using namespace kroshare;
using namespace model;
using namespace protocol;

std::unique_ptr<TDeviceInput> CopyInput(const TDeviceInput &source)
{
    // The source's own class object makes the copy, so the downcast below holds without a check.
    std::unique_ptr<TItem> copy = source.ItemClass()->Create();
    copy->Assign(source);
    return std::unique_ptr<TDeviceInput>(static_cast<TDeviceInput *>(copy.release()));
}

std::string DocumentsVeltoFolder()
{
    const std::string folder = GetFolder(TFolderType::PrivateUserDocuments) + "/Corvane/Velto";
    // With an error code the call does not throw on failure; the path is returned either way.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

std::map<std::string, std::string> HyperlinkValues(std::string_view rest)
{
    std::map<std::string, std::string> values;
    while (!rest.empty()) {
        const std::size_t comma = std::min(rest.find(','), rest.size());
        const std::string_view pair = rest.substr(0, comma);
        // The last pair has no comma, so both minimums stop at the end: "a=1,b=2" drops 4
        // characters, then 3.
        rest.remove_prefix(std::min(comma + 1, rest.size()));
        const std::size_t equals = pair.find('=');
        // Splits at the first "=", so a value may hold more; of repeated names emplace keeps the
        // first.
        if (equals != std::string_view::npos)
            values.emplace(LowerCase(Trim(pair.substr(0, equals))), std::string(Trim(pair.substr(equals + 1))));
    }
    return values;
}

std::string CompanyLogoOrNone(TCvServerModule &calls, const std::string &name)
{
    std::string bitmap;
    try {
        calls.GetCompanyLogo(name, bitmap);
    } catch (const std::exception &) {
        // Drops whatever the call wrote before it failed.
        bitmap.clear();
    }
    return bitmap;
}

QListWidgetItem *CheckItem(QListWidget &list, const std::string &text, std::int32_t id)
{
    auto *item = new QListWidgetItem(QString::fromStdString(text), &list);
    item->setData(IdRole, id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws no check box until a check state is set.
    item->setCheckState(Qt::Unchecked);
    return item;
}

TClickLabel::TClickLabel(const QString &text, std::function<void()> onClick, QWidget *parent)
    : QLabel(text, parent), FOnClick(std::move(onClick))
{
}

void TClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Calling an empty std::function would throw.
    if (event->button() == Qt::LeftButton && FOnClick)
        FOnClick();
}
