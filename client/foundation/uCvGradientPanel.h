#pragma once

#include <QColor>
#include <QFrame>

// A panel that paints a vertical colour gradient behind its children: from
// the base colour shifted by GradientBeginOffset at the top to the base
// colour shifted by GradientEndOffset at the bottom (each channel moves by
// the offset), with an optional underline along the bottom darkened by
// GradientUnderlineDarkness. With ShowGradient off it shows only its base
// colour. Window thread only.
class TCvGradientPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QColor BaseColor READ BaseColor WRITE SetBaseColor)
    Q_PROPERTY(int GradientBeginOffset READ GradientBeginOffset WRITE SetGradientBeginOffset)
    Q_PROPERTY(int GradientEndOffset READ GradientEndOffset WRITE SetGradientEndOffset)
    Q_PROPERTY(bool GradientUnderline READ GradientUnderline WRITE SetGradientUnderline)
    Q_PROPERTY(int GradientUnderlineDarkness READ GradientUnderlineDarkness WRITE SetGradientUnderlineDarkness)
    Q_PROPERTY(bool ShowGradient READ ShowGradient WRITE SetShowGradient)

public:
    explicit TCvGradientPanel(QWidget *parent = nullptr);

    QColor BaseColor() const { return FBaseColor; }
    void SetBaseColor(const QColor &colour);
    int GradientBeginOffset() const { return FGradientBeginOffset; }
    void SetGradientBeginOffset(int offset);
    int GradientEndOffset() const { return FGradientEndOffset; }
    void SetGradientEndOffset(int offset);
    bool GradientUnderline() const { return FGradientUnderline; }
    void SetGradientUnderline(bool value);
    int GradientUnderlineDarkness() const { return FGradientUnderlineDarkness; }
    void SetGradientUnderlineDarkness(int darkness);
    bool ShowGradient() const { return FShowGradient; }
    void SetShowGradient(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor FBaseColor;
    int FGradientBeginOffset = 0;
    int FGradientEndOffset = 0;
    bool FGradientUnderline = false;
    int FGradientUnderlineDarkness = 0;
    bool FShowGradient = true;
};
