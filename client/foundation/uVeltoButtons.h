#pragma once

#include <QToolButton>

// The flat speed button of the client's forms; its subclasses only give the
// forms distinct button types. Window thread only.
class TVeltoButton : public QToolButton {
public:
    explicit TVeltoButton(QWidget *parent = nullptr);
};

// The search button beside a view's system picker, with its two-state glyph
// (a magnifying glass, greyed while disabled) drawn here.
class TCvSearchButton : public TVeltoButton {
public:
    explicit TCvSearchButton(QWidget *parent = nullptr);
};
