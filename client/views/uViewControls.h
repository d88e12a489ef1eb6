#pragma once

#include "client/foundation/uClientExceptionReport.h"

#include <QLabel>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace protocol {
class TCvServerModule;
} // namespace protocol

namespace model {
class TDeviceInput;
} // namespace model

class QListWidget;
class QListWidgetItem;

// Small pieces the graph and data-transfer views share. Window thread.

// Runs a control's handler: a failure no caller is left to catch goes to
// the application's error report, which hands server error replies to the
// handler in the server-error slot.
template <class TAction> void Guarded(TAction &&action)
{
    try {
        action();
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

// A copy of the input, of its own class.
std::unique_ptr<model::TDeviceInput> CopyInput(const model::TDeviceInput &source);

// "Corvane/Velto" in the user's documents folder, made when missing.
std::string DocumentsVeltoFolder();

// The name=value pairs of a hyperlink's data ("monitor=3,string=2,…"),
// names trimmed and in lower case, values trimmed; a pair without "=" is
// left out.
std::map<std::string, std::string> HyperlinkValues(std::string_view text);

// The named logo's image bytes from the server; empty when it cannot give
// it (a report is then printed without it).
std::string CompanyLogoOrNone(protocol::TCvServerModule &calls, const std::string &name);

// The role under which a check list's entry holds its id.
inline constexpr int IdRole = Qt::UserRole;

// An unchecked, checkable entry of the list holding the id.
QListWidgetItem *CheckItem(QListWidget &list, const std::string &text, std::int32_t id);

// A label that works the control it names when clicked.
class TClickLabel : public QLabel {
public:
    TClickLabel(const QString &text, std::function<void()> onClick, QWidget *parent);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> FOnClick;
};
