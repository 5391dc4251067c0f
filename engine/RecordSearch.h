#pragma once
#include "engine/MediaRecordReader.h"

#include <QByteArrayView>
#include <QString>
#include <functional>

// Searching the records of the media for the files whose path holds a text, as the record
// window shows them.

// Whether a recorded path, as the window shows it (its bytes read as UTF-8), holds a text in
// any letter case. A path of ASCII without escapes, most of them, is compared byte by byte.
class RecordPathFilter {
public:
    explicit RecordPathFilter(const QString& text);
    // Path as it stands in the record, escaped.
    bool Holds(QByteArrayView path) const;

private:
    QString m_text;
    QByteArray m_folded; // the text case-folded, when that is ASCII
    bool m_asciiCanHold = false; // whether a path of ASCII can hold the text
};

// A run of the records as a search hands it over: its run and media, and in its files those
// the search found, up to what may be kept.
struct FoundRun {
    RecordedRun run;
    bool cut = false; // more were found than could be kept: the search ends with this run
};

// Reads the records in Folder, the newest first, each once through: every run when Text is
// empty, else those with a file whose path holds Text, each handed to Found as it is read,
// with at most Kept found files in all. Stops early when Wanted turns false.
void SearchMediaRecords(const QString& folder, const QString& text, qint64 kept,
                        const std::function<void(FoundRun)>& found, const RecordWanted& wanted);
