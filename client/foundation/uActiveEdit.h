#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <typeinfo>
#include <vector>

class TActiveEdit;

// How one control class looks in the read-only and in the editable look of
// an active edit. Profiles set the controls' Qt properties by name, so any
// control class with those properties can be served.
class TControlProfile {
public:
    virtual ~TControlProfile() = default;
    // The control class the profile serves.
    virtual const QMetaObject &ControlClass() const = 0;
    virtual void ApplyProfile(QWidget &control, const TActiveEdit &activeEdit) const = 0;
};

// The process-wide profiles, newest first; one of each profile class.
// Window thread only.
void RegisterProfile(std::unique_ptr<TControlProfile> profile);
void UnRegisterProfile(const std::type_info &profileClass);
int ProfileCount();
// EAssertionFailed "out of bounds" at or beyond the count.
const TControlProfile &Profile(int index);
// The profile of exactly the control's class, else the first one whose class
// the control's class inherits; nullptr when none serves it.
const TControlProfile *GetProfile(const QWidget &control);

// The profiles of the edit box, the date picker, the radio group, the record
// drop-down and the check box, which every program registers at start.
void RegisterControlProfiles();
void UnRegisterControlProfiles();

// Switches the controls attached to it between a read-only look and an
// editable look through their classes' profiles. It does not own the
// controls; one that is destroyed leaves the active edit. Window thread only.
class TActiveEdit : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ Active WRITE SetActive)
    Q_PROPERTY(QColor colorActive READ ColorActive WRITE SetColorActive)
    Q_PROPERTY(QColor colorInActive READ ColorInActive WRITE SetColorInActive)

public:
    explicit TActiveEdit(QObject *parent = nullptr);

    // False: the read-only look; true: the editable look.
    bool Active() const { return FActive; }
    void SetActive(bool value);
    QColor ColorActive() const { return FColorActive; }
    void SetColorActive(const QColor &colour);
    QColor ColorInActive() const { return FColorInActive; }
    void SetColorInActive(const QColor &colour);

    // Attaches the control when AcceptControl does, and gives it the look of
    // the present state at once; answers whether it was attached.
    bool AddControl(QWidget &control);
    virtual bool AcceptControl(QWidget &control) const;
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    // In the order of attachment.
    QWidget *Control(int index) const;
    void ApplyProfiles();

private:
    void ApplyProfile(QWidget &control) const;

    bool FActive = false;
    QColor FColorActive;
    QColor FColorInActive;
    std::vector<QPointer<QWidget>> FControls;
};
