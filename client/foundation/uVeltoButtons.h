#pragma once

#include <QToolButton>

// The flat speed button of the client's forms; its subclasses only give the
// forms distinct button types. Window thread only.
class TVeltoButton : public QToolButton {
public:
    explicit TVeltoButton(QWidget *parent = nullptr);
};

// The buttons that add, edit, cancel, delete and save in the client's
// forms: types of their own, so that a form's buttons can be told apart.
class TCvAddButton : public TVeltoButton {
public:
    using TVeltoButton::TVeltoButton;
};

class TCvEditButton : public TVeltoButton {
public:
    using TVeltoButton::TVeltoButton;
};

class TCvCancelButton : public TVeltoButton {
public:
    using TVeltoButton::TVeltoButton;
};

class TCvDeleteButton : public TVeltoButton {
public:
    using TVeltoButton::TVeltoButton;
};

class TCvSaveButton : public TVeltoButton {
public:
    using TVeltoButton::TVeltoButton;
};

// The search button beside a view's system picker, with its two-state glyph
// (a magnifying glass, greyed while disabled) drawn here.
class TCvSearchButton : public TVeltoButton {
public:
    explicit TCvSearchButton(QWidget *parent = nullptr);
};
