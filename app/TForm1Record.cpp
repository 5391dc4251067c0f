// The record of the media: which medium of each run holds which file.
#include "app/TForm1.h"
#include "dialogs/TFRecord.h"
#include "engine/MediaRecord.h"

void TForm1::MFRecordClick()
{
    FRecord->setFolder(m_context.recordFolder);
    FRecord->ShowModal();
    const std::optional<RecordRestore> restore = FRecord->restoreChosen();
    FRecord->setFolder({}); // a long record is not kept while the window is closed
    if (restore)
        RestoreRecorded(*restore);
}
