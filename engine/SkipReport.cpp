/*
 * Turns the skipped entries of a run into the end-of-run report, grouped by reason, and counts
 * those that reached no medium.
 */
#include "engine/SkipReport.h"
#include "support/FileDir.h"

#include <QMap>
#include <QSet>

QString SkipReport(const QList<Skipped>& skipped)
{
    struct Paths {
        QStringList shown;
        QSet<QByteArray> named; // each path once under its heading
    };
    QMap<SkipReason, Paths> byReason; // in the order of the reasons
    for (const Skipped& s : skipped) {
        Paths& paths = byReason[s.reason];
        if (!paths.named.contains(s.path)) {
            paths.named.insert(s.path);
            paths.shown.append(DisplayPath(s.path));
        }
    }
    QStringList report;
    for (auto it = byReason.cbegin(); it != byReason.cend(); ++it)
        report << SkipHeading(it.key()) << it.value().shown;
    return report.join(QLatin1Char('\n'));
}

qint64 NotCopiedCount(const QList<Skipped>& skipped)
{
    // Entries are counted here, not distinct paths: a path skipped twice adds two, though the
    // report shows it once under a heading.
    qint64 count = 0;
    for (const Skipped& s : skipped)
        count += !IsOnAMedium(s.reason);
    return count;
}
