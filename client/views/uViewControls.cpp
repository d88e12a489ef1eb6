#include "client/views/uViewControls.h"

#include "KroShare/uKroSystem.h"
#include "model/inputs/uDeviceInput.h"

#include <QListWidget>
#include <QMouseEvent>

#include <filesystem>
#include <system_error>

std::unique_ptr<TDeviceInput> CopyInput(const TDeviceInput &source)
{
    std::unique_ptr<TItem> copy = source.ItemClass()->Create();
    copy->Assign(source);
    return std::unique_ptr<TDeviceInput>(static_cast<TDeviceInput *>(copy.release()));
}

std::string DocumentsVeltoFolder()
{
    const std::string folder = GetFolder(TFolderType::PrivateUserDocuments) + "/Corvane/Velto";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

QListWidgetItem *CheckItem(QListWidget &list, const std::string &text, std::int32_t id)
{
    auto *item = new QListWidgetItem(QString::fromStdString(text), &list);
    item->setData(IdRole, id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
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
    if (event->button() == Qt::LeftButton && FOnClick)
        FOnClick();
}
