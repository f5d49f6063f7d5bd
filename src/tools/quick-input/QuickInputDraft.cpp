/*
 * Looks up a draft's row by its field's id with a linear scan; the returned pointer points into
 * the draft's own list, so changing that list can invalidate it.
 */
#include "tools/quick-input/QuickInputDraft.h"

namespace quorvel {

const QuickInputDraft::Row* QuickInputDraft::row(const QUuid& fieldID) const
{
    for (const Row& candidate : rows)
        if (candidate.field.id() == fieldID)
            return &candidate;
    return nullptr;
}

QuickInputDraft::Row* QuickInputDraft::row(const QUuid& fieldID)
{
    for (Row& candidate : rows)
        if (candidate.field.id() == fieldID)
            return &candidate;
    return nullptr;
}

} // namespace quorvel
