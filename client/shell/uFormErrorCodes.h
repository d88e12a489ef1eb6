#pragma once

#include "client/foundation/uErrorCodesList.h"
#include "client/foundation/uVeltoDialog.h"

#include <string_view>

class QPushButton;
class QTabWidget;
class QTreeWidget;

// The controller error-code window: one page per controller model, each
// listing the model's groups, every group followed by its codes and their
// descriptions. It reads ErrorCodes.ini from the program folder once, when
// made; the main window makes it hidden at start and shows it, non-modal,
// on demand; "Close" hides it for the next showing. Window thread only.
class TFormErrorCodes : public TVeltoDialog {
public:
    explicit TFormErrorCodes(QWidget *owner = nullptr);

    QTabWidget &Pages() const { return *pcErrorCodes; }
    QTreeWidget &TarvikTree() const { return *vstTarvik; }
    QTreeWidget &ControllerTree() const { return *vstController; }

private:
    // Fills the page's tree from the catalogue's entries of the model.
    void ListModel(QTreeWidget &tree, std::string_view model);

    TErrorCodesList FErrorCodes;
    QTabWidget *pcErrorCodes;
    QTreeWidget *vstTarvik;
    QTreeWidget *vstController;
    QPushButton *bnClose;
};
