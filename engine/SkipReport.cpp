#include "engine/SkipReport.h"
#include "support/FileDir.h"

#include <QMap>

QString SkipReport(const QList<Skipped>& skipped)
{
    QMap<SkipReason, QStringList> byReason; // in the order of the reasons
    for (const Skipped& s : skipped)
        byReason[s.reason].append(DisplayPath(s.path));
    QStringList report;
    for (auto it = byReason.cbegin(); it != byReason.cend(); ++it)
        report << SkipHeading(it.key()) << it.value();
    return report.join(QLatin1Char('\n'));
}
