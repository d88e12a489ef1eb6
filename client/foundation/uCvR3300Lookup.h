#pragma once

#include "client/foundation/uVeltoDialog.h"

#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

// The modal "Find System" dialog: the cached systems by name, narrowed to
// those whose names contain the typed text in any case. Window thread only.
class TCvR3300Lookup : public TVeltoDialog {
public:
    // Offers every cached system except the one named `excludedName`.
    explicit TCvR3300Lookup(const std::string &excludedName = {}, QWidget *parent = nullptr);

    // The chosen system's ID once the dialog closed with OK; 0 before.
    int ResultR3300ID() const { return FResult; }

    QLineEdit *eMatch() const { return FMatch; }
    QListWidget *lbItems() const { return FItems; }
    QPushButton *btnSelect() const { return FSelect; }
    QPushButton *btnCancel() const { return FCancel; }

private:
    void ShowMatching(const QString &text);
    void UpdateSelectEnabled();
    void Choose();

    QLineEdit *FMatch;
    QListWidget *FItems;
    QPushButton *FSelect;
    QPushButton *FCancel;
    // Every offered name with its ID, sorted by name.
    std::vector<std::pair<QString, int>> FSelection;
    int FResult = 0;
};

// Shows the dialog modally; on OK true with the chosen ID.
bool SelectR3300(int &id, const std::string &excludedName = {});
