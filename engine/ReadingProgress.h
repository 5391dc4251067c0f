#pragma once
#include "engine/JobHost.h"
#include "winglue/FileProof.h"
#include "winglue/Port.h"

#include <QString>
#include <functional>

// The status line of a job that read Done of Total bytes in ElapsedMs: "What 12.0 MB /
// 40.0 MB, 30.1 MB/秒, 残り 0:01".
QString ReadingStatus(const QString& what, quint64 done, quint64 total, quint32 elapsedMs);
// Runs Work (which reads, counting into Progress, and ends at its stop) on a thread of its
// own; meanwhile the status line of Host tells how far it is, ten times a second, and the
// host's stop reaches Progress. Returns once Work has ended.
void WhileReading(Port& port, JobHost& host, const QString& what, quint64 total, ProofProgress& progress,
                  const std::function<void()>& work);
