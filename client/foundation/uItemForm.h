#pragma once

// A form generated for any record class: one field editor per field that
// the caption registry leaves visible on forms, stacked in field order, each
// with its caption above its value. The editors stay while records of one
// class follow each other, so the window keeps still as the operator moves
// between records of one kind; a record of another class rebuilds them.
//
// Everything here belongs to the window thread.

#include "KroShare/uKroEventLib.h"
#include "client/foundation/uItemFieldEditor.h"

#include <QWidget>

#include <memory>
#include <string_view>
#include <vector>

using namespace kroshare;

class QVBoxLayout;

// A sizeable tool window with only a close button (or, given a parent and
// Qt::Widget flags, a panel inside a view). A header above the editors and a
// footer below them join the form's signal and hear of its record.
class TItemForm : public QWidget, public IEventSignalProvider {
public:
    explicit TItemForm(QWidget *parent = nullptr, Qt::WindowFlags flags = ToolWindowFlags());
    ~TItemForm() override;

    static Qt::WindowFlags ToolWindowFlags();

    // Shows a record the form does not own (nullptr unbinds every editor).
    // With fahrenheit, captions in °C read °F on this form only.
    void SetItem(TItem *item, bool fahrenheit, bool readOnly);
    // The same for a record the form frees when the next one comes or the
    // form goes.
    void SetOwnedItem(std::unique_ptr<TItem> item, bool fahrenheit, bool readOnly);

    TItem *Item() const { return FItem; }
    bool ReadOnly() const { return FReadOnly; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool flat);

    int EditorCount() const { return static_cast<int>(FEditors.size()); }
    IItemPropertyEditor *Editor(int index) const { return FEditors.at(static_cast<std::size_t>(index)).get(); }
    // Without regard to case; nullptr when the field has no editor.
    IItemPropertyEditor *EditorByFieldName(std::string_view fieldName) const;

    // Replaces the header (or footer): the previous one leaves the form and
    // its signal; the new one, not owned, sits on the form, joins its signal
    // (when it offers a pipe) and is sent the form's record in the event
    // ItemChangedEventName. One that is freed leaves by itself; nullptr only
    // detaches.
    void BindHeader(QWidget *control);
    void BindFooter(QWidget *control);
    QWidget *Header() const { return FHeader; }
    QWidget *Footer() const { return FFooter; }

    // Created on first use.
    std::shared_ptr<IEventSignal> GetEventSignal() override;

private:
    void Bind(TItem *item, bool ownsItem, bool fahrenheit, bool readOnly);
    void BuildEditors(TItem &item, bool fahrenheit);
    void RebindEditors(TItem &item, bool fahrenheit);
    void Attach(QWidget *&slot, QWidget *control, int position);
    void Detach(QWidget *&slot);

    QVBoxLayout *FLayout;

    // The editors' parent, whose layout stacks them.
    QWidget *FBody;
    QVBoxLayout *FBodyLayout;
    // The form's only references to its editors.
    std::vector<TItemPropertyEditorRef> FEditors;
    TItemClass FLastClass = nullptr;
    TItem *FItem = nullptr;
    std::unique_ptr<TItem> FOwnedItem;
    bool FReadOnly = false;
    bool FFlat = false;
    std::shared_ptr<IEventSignal> FEventSignal;
    QWidget *FHeader = nullptr;
    QWidget *FFooter = nullptr;
};
