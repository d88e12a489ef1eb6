#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Checks of what a user can read in a laid-out window: every visible button's
// and plain label's text fits its widget, every list's and table's headers
// and cells fit their columns, and its colour stands out from the
// background enough to read, as the web's accessibility guidelines measure it
// (a contrast ratio of at least 4.5:1), for a button both while enabled and
// while disabled. Colours are read from the widgets' palettes, which a style
// sheet's colours reach once the widget is polished. A multi-line text is as
// wide as its widest line.

// The relative luminance of an sRGB colour, 0 (black) to 1 (white).
inline double RelativeLuminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// 1 (the same) to 21 (black on white).
inline double ContrastRatio(const QColor &a, const QColor &b)
{
    const double x = RelativeLuminance(a);
    const double y = RelativeLuminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

inline constexpr double LegibleContrast = 4.5;
// Large text (18 points, or 14 points bold) reads at a lower contrast.
inline constexpr double LegibleLargeContrast = 3.0;

inline bool LargeText(const QFont &font)
{
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    return points >= 18 || (points >= 14 && font.bold());
}

// The widest line of the text as the font draws it.
inline int TextWidth(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The text as drawn: a single "&" marks the mnemonic and takes no room.
inline QString DrawnText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x01), QLatin1Char('&'));
    return text;
}

// What a title bar takes beside the title: the window's icon, its three
// buttons and their spacing, as the usual window managers draw them.
inline constexpr int TitleBarRoom = 140;

// The headers and cells of a shown list or table: each text within its
// column, as the style draws it with its margins (a cut text is elided).
inline void ItemViewFaults(const QAbstractItemView &view, std::vector<std::string> &faults)
{
    if (!view.model())
        return;
    const QAbstractItemModel &model = *view.model();
    const QHeaderView *header = nullptr;
    if (auto *tree = qobject_cast<const QTreeView *>(&view))
        header = tree->header();
    else if (auto *table = qobject_cast<const QTableView *>(&view))
        header = table->horizontalHeader();
    if (header && header->isVisible()) {
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int column = 0; column < model.columnCount(); ++column) {
            const QString text = model.headerData(column, Qt::Horizontal).toString();
            if (!header->isSectionHidden(column) && TextWidth(header->font(), text) + margin > header->sectionSize(column))
                faults.push_back("column \"" + text.toStdString() + "\": header wider than its column");
        }
    }
    const int margin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            const QString text = index.data().toString();
            const QRect cell = view.visualRect(index);
            if (!text.isEmpty() && cell.isValid() && TextWidth(view.font(), text) + margin > cell.width())
                faults.push_back("cell \"" + text.toStdString() + "\": wider than its column");
        }
}

// One line per fault, naming the widget by its text; empty when every
// visible button, plain label and item view under root reads, and a
// window's title fits its title bar.
inline std::vector<std::string> LegibilityFaults(QWidget &root)
{
    std::vector<std::string> faults;
    if (root.isWindow() && !root.windowTitle().isEmpty() &&
        TextWidth(QApplication::font(), root.windowTitle()) + TitleBarRoom > root.frameGeometry().width())
        faults.push_back("window \"" + root.windowTitle().toStdString() + "\": title wider than its title bar");
    const auto name = [](const QWidget &widget, const QString &text) {
        return std::string(widget.metaObject()->className()) + " \"" + text.toStdString() + "\"";
    };
    const auto checkContrast = [&](const QWidget &widget, const QString &text, QPalette::ColorGroup group,
                                   QPalette::ColorRole foreground, QPalette::ColorRole background, const char *state) {
        const QPalette &palette = widget.palette();
        const double ratio = ContrastRatio(palette.color(group, foreground), palette.color(group, background));
        if (ratio < (LargeText(widget.font()) ? LegibleLargeContrast : LegibleContrast))
            faults.push_back(name(widget, text) + " " + state + ": contrast " + std::to_string(ratio) + ":1");
    };
    for (QWidget *widget : root.findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        widget->ensurePolished();
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            const QString text = DrawnText(button->text());
            if (text.isEmpty())
                continue;
            // A check box or radio button draws its text beside its indicator
            // in the window's colours, a push button inside itself in the
            // button's.
            const bool choice = qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button);
            const QPalette::ColorRole foreground = choice ? QPalette::WindowText : QPalette::ButtonText;
            const QPalette::ColorRole background = choice ? QPalette::Window : QPalette::Button;
            QStyle &style = *button->style();
            const int taken = choice ? (qobject_cast<QCheckBox *>(button)
                                            ? style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                                                  style.pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button)
                                            : style.pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                                                  style.pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button))
                                     : style.pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            const int room = button->contentsRect().width() - taken - (button->icon().isNull() ? 0 : button->iconSize().width());
            if (TextWidth(button->font(), text) > room)
                faults.push_back(name(*button, text) + ": text wider than the button");
            checkContrast(*button, text, QPalette::Active, foreground, background, "enabled");
            checkContrast(*button, text, QPalette::Disabled, foreground, background, "disabled");
            const QPalette &palette = button->palette();
            if (palette.color(QPalette::Active, foreground) == palette.color(QPalette::Disabled, foreground))
                faults.push_back(name(*button, text) + ": enabled and disabled look the same");
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            const QString text = DrawnText(label->text());
            if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text))
                continue;
            if (TextWidth(label->font(), text) > label->contentsRect().width())
                faults.push_back(name(*label, text) + ": text wider than the label");
            checkContrast(*label, text, QPalette::Active, QPalette::WindowText, QPalette::Window, "enabled");
        } else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            ItemViewFaults(*view, faults);
        }
    }
    return faults;
}
