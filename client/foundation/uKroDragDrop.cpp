#include "client/foundation/uKroDragDrop.h"

#include "client/foundation/uKroPostFree.h"

void TKroDragObject::Finished(Qt::DropAction)
{
    PostFree(this);
}

TKroDragObject *TKroDragObject::FromMimeData(const QMimeData *data)
{
    const auto *ours = dynamic_cast<const TKroDragMimeData *>(data);
    return ours ? ours->DragObject() : nullptr;
}

TKroDragMimeData::TKroDragMimeData(TKroDragObject &object) : FDragObject(&object)
{
    // The format only tells drop targets that the drag is one of ours; the
    // object itself travels by reference.
    setData(TKroDragObject::MimeFormat, QByteArray());
}
