#pragma once

#include <QLabel>
#include <QStackedWidget>

#include <functional>
#include <string>

namespace platform {
class TDialogs;
} // namespace platform

namespace adminutility {

// The result area of a page's test: one of four panels at a time, begin
// (the page's invitation), in progress ("Test #<n> in progress"), failed
// ("Test #<n> failed", light red, the error text beneath, which a click
// copies to the clipboard) and passed ("Test Successful", light green).
// Window thread only.
class TTestResultPanel : public QStackedWidget {
public:
    // The dialogs must outlive the panel.
    TTestResultPanel(const std::string &beginText, platform::TDialogs &dialogs, QWidget *parent = nullptr);

    void ShowBegin();
    void ShowInProgress(int id);
    void ShowFailed(int id, const std::string &error);
    void ShowPassed();

    // The panel shown and its text, the failed panel's with the error beneath.
    std::string Shown() const;
    // Copies the error text and says so; the failed panel's click.
    void ErrorTextClick();

private:
    // A label that answers a click.
    class TClickLabel : public QLabel {
    public:
        std::function<void()> OnClick;

    protected:
        void mouseReleaseEvent(QMouseEvent *event) override;
    };

    platform::TDialogs &FDialogs;
    QLabel *FBegin = nullptr;
    QLabel *FInProgress = nullptr;
    QWidget *FFailed = nullptr;
    QLabel *FFailedTitle = nullptr;
    TClickLabel *FErrorText = nullptr;
    QLabel *FPassed = nullptr;
};

} // namespace adminutility
