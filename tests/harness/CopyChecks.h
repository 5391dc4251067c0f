#pragma once
#include "tests/harness/Media.h"

#include <QByteArrayList>
#include <QList>
#include <QMap>
#include <QStringList>

// What the tests of copies look at: file contents, history lines, the media taken out.

// Size bytes of a pattern that differs by Seed.
QByteArray Content(int size, int seed);
// The bytes of the file at Path (a source's, or a medium's); empty when it cannot be read.
QByteArray ContentOf(const QByteArray& path);
// The history line of a file as it is now.
QByteArray HistoryLineOf(const QByteArray& path);
// The lines of a history file; a marker line when a line is not ended by CR LF.
QByteArrayList ReadHistoryLines(const QString& file);

// The paths that Messages (a run's report among them) name after Heading, up to the next
// heading.
QStringList ReportedUnder(const QStringList& messages, const QString& heading);

// The media that the newest record in Folder names; 0 when there is none.
int RecordedMedia(const QString& folder);

// What the user took out of the drive at each exchange: relative path -> content.
using Shelf = QList<QMap<QString, QByteArray>>;
// Takes the files off the medium onto the shelf and empties it.
void TakeMedium(TestMedium& medium, Shelf& shelf);
