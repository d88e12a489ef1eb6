#pragma once

#include <QMimeData>
#include <QObject>
#include <QPointer>

// What a drag carries between the client's own controls. The drag's source
// makes the object, hands it to the drop target through the drag's mime
// data and calls Finished when the drag is over; the object then frees
// itself once the window thread is back in its event loop, so a drop
// target may still use it while its own handler runs. Window thread only.
class TKroDragObject : public QObject {
public:
    // The format under which the mime data carries the object.
    static constexpr const char *MimeFormat = "application/x-velto-drag-object";

    TKroDragObject() = default;

    // The end of the drag, dropped or not: frees the object by a deferred free.
    virtual void Finished(Qt::DropAction action);

    // The object a drag of ours carries, or nullptr for any other drag (or
    // one whose object is already gone).
    static TKroDragObject *FromMimeData(const QMimeData *data);
};

// The mime data of a drag that carries a drag object (not owned: the object
// outlives the drag by its deferred free).
class TKroDragMimeData final : public QMimeData {
public:
    explicit TKroDragMimeData(TKroDragObject &object);

    TKroDragObject *DragObject() const { return FDragObject; }

private:
    QPointer<TKroDragObject> FDragObject;
};
