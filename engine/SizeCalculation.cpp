#include "engine/SizeCalculation.h"
#include "support/AppError.h"
#include "support/ByteSum.h"
#include "support/FileDir.h"
#include "support/FolderSizes.h"
#include "support/RowFiles.h"

#include <exception>

namespace {
// Raised from inside a folder search when the stop item was chosen, so that a search of a
// large folder does not run on to its end.
struct SearchStopped {};

// Sums the sizes of Files of Folder, open at Dir, while the host wants it.
qint64 sumSizes(int dir, const QByteArray& folder, const FileList& files, JobHost& host)
{
    const FolderSizes sizes(dir, folder);
    qint64 bytes = 0;
    for (qsizetype i = 0; i < files.size() && host.Wanted(); ++i)
        bytes = AddBytes(bytes, sizes.sizeOf(files.at(i)));
    return bytes;
}

void measure(const SizePlan& plan, JobHost& host, SizeResult& result)
{
    const EntryProc eachEntry = [&host](const QByteArray&) {
        if (!host.Wanted())
            throw SearchStopped{};
    };
    FileList files;
    for (const QByteArray& path : plan.rows) {
        const QString text = DisplayPath(path);
        host.ShowStatus(text + QStringLiteral(" ﾌｧｲﾙ検索中"));
        const QByteArray folder = JoinPath(plan.sourceFolder, path);
        // One handle on the folder serves its search and its measuring.
        const FileHandle dir = OpenFolderHandle(plan.sourceFolder, folder);
        RowSize record;
        try {
            record.unreadable = !RowFiles(dir.fd(), folder, plan.masks, files, eachEntry);
        } catch (const SearchStopped&) {
            return; // the row keeps its old record
        }
        if (!host.Wanted())
            return;
        host.ShowStatus(text + QStringLiteral(" 容量計算中"));
        record.totalBytes = sumSizes(dir.fd(), folder, files, host);
        record.fileCount = static_cast<qint32>(files.size());
        result.records.append(record);
        files.clear();
        if (!host.Wanted())
            return;
    }
}
}

SizeResult MeasureRows(const SizePlan& plan, JobHost& host)
{
    SizeResult result;
    try {
        measure(plan, host, result);
    } catch (const AppError& error) {
        result.error = error.message();
    } catch (const std::exception& error) {
        result.error = QString::fromLocal8Bit(error.what());
    }
    result.stopped = !host.Wanted();
    return result;
}
