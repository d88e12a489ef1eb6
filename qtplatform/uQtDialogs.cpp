/*
 * Turns the programs' toolkit-neutral dialog requests into blocking Qt dialogs, and the users'
 * answers back into platform types. Small mappings translate a message box's kind, title, buttons
 * and result; the file dialogs share StartPath for where they open and Chosen for what they
 * return. A cancelled file, folder, text or colour dialog comes back as nullopt. Text crosses this
 * border as UTF-8 on the std::string side.
 */
#include "qtplatform/uQtDialogs.h"

#include "platform/uShellOpen.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

using namespace platform;

namespace {

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    // Without a default label, a compiler that checks enum switches can report a type added later;
    // the return below covers values outside the enum.
    switch (type) {
    case TMsgDlgType::Warning: return QMessageBox::Warning;
    case TMsgDlgType::Error: return QMessageBox::Critical;
    case TMsgDlgType::Information: return QMessageBox::Information;
    case TMsgDlgType::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QString TitleOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning: return QStringLiteral("Warning");
    case TMsgDlgType::Error: return QStringLiteral("Error");
    case TMsgDlgType::Information: return QStringLiteral("Information");
    case TMsgDlgType::Confirmation: return QStringLiteral("Confirm");
    }
    return {};
}

QMessageBox::StandardButtons ButtonsOf(TMsgDlgButtons buttons)
{
    switch (buttons) {
    case TMsgDlgButtons::Ok: return QMessageBox::Ok;
    case TMsgDlgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case TMsgDlgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case TMsgDlgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case TMsgDlgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

TModalResult ResultOf(int button)
{
    switch (button) {
    case QMessageBox::Ok: return TModalResult::Ok;
    case QMessageBox::Cancel: return TModalResult::Cancel;
    case QMessageBox::Yes: return TModalResult::Yes;
    case QMessageBox::No: return TModalResult::No;
    case QMessageBox::Retry: return TModalResult::Retry;
    // Any button that ButtonsOf never offers ends here.
    default: return TModalResult::None;
    }
}

std::optional<std::string> Chosen(const QString &fileName)
{
    // Qt's static file dialogs return an empty string on cancel.
    if (fileName.isEmpty())
        return std::nullopt;
    return fileName.toStdString();
}

// Folder "/tmp" and file name "a.txt" give "/tmp/a.txt". An empty folder must not be joined, or
// "a.txt" would become "/a.txt" in the root. With both empty the result is empty, and Qt picks the
// folder.
QString StartPath(const TFileDialogOptions &options)
{
    if (options.Folder.empty())
        return Q(options.FileName);
    if (options.FileName.empty())
        return Q(options.Folder);
    return Q(options.Folder) + '/' + Q(options.FileName);
}

} // namespace

TQtDialogs::TQtDialogs(QWidget *parent) : FParent(parent)
{
}

TModalResult TQtDialogs::MessageDlg(const std::string &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    QMessageBox box(IconOf(type), TitleOf(type), Q(text), ButtonsOf(buttons), FParent);
    // Escape gives the box's "no" answer where it has one.
    if (buttons == TMsgDlgButtons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    // Blocks in its own event loop until the box is answered, so timers and other events still run
    // meanwhile.
    return ResultOf(box.exec());
}

std::optional<std::string> TQtDialogs::OpenFileName(const TFileDialogOptions &options)
{
    return Chosen(QFileDialog::getOpenFileName(FParent, Q(options.Title), StartPath(options), Q(options.Filter)));
}

std::optional<std::string> TQtDialogs::SaveFileName(const TFileDialogOptions &options)
{
    return Chosen(QFileDialog::getSaveFileName(FParent, Q(options.Title), StartPath(options), Q(options.Filter)));
}

std::optional<std::string> TQtDialogs::SelectFolder(const std::string &title, const std::string &startFolder)
{
    return Chosen(QFileDialog::getExistingDirectory(FParent, Q(title), Q(startFolder)));
}

bool TQtDialogs::OpenWithDesktop(const std::string &pathOrAddress)
{
    return ShellOpen(pathOrAddress);
}

std::optional<std::string> TQtDialogs::InputBox(const std::string &title, const std::string &prompt,
                                                const std::string &text)
{
    bool accepted = false;
    // The flag tells an accepted empty text, which is returned as "", from a cancel; the returned
    // string is empty in both cases.
    const QString typed = QInputDialog::getText(FParent, Q(title), Q(prompt), QLineEdit::Normal, Q(text), &accepted);
    if (!accepted)
        return std::nullopt;
    return typed.toStdString();
}

std::optional<TRgbColour> TQtDialogs::PickColour(TRgbColour initial)
{
    // Red is in the lowest byte: 0x102030 gives red 0x30, green 0x20 and blue 0x10. Bits above the
    // lowest 24 are ignored.
    const QColor start(initial & 0xff, (initial >> 8) & 0xff, (initial >> 16) & 0xff);
    const QColor chosen = QColorDialog::getColor(start, FParent);
    // Cancelling gives an invalid colour.
    if (!chosen.isValid())
        return std::nullopt;
    // The reverse packing: 48 + 32 * 256 + 16 * 65536 is 0x102030 again. Alpha is not carried.
    return chosen.red() + chosen.green() * 256 + chosen.blue() * 65536;
}

void TQtDialogs::CopyToClipboard(const std::string &text)
{
    QGuiApplication::clipboard()->setText(Q(text));
}
