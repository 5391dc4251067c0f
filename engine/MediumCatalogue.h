#pragma once
#include "engine/MediaRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The catalogue a run leaves at the root of each medium it finished: what it put there, so
// that the medium can be checked and restored from without the PC. It is a checksum list
// that `sha256sum -c --strict`, run from the medium's root, takes: a line of each file's
// digest and name, names escaped as that tool escapes them (a line that begins with a
// backslash has "\\" for a backslash, "\n" for a line feed, "\r" for a carriage return).
// Lines beginning with "#" (which it skips) carry the rest, their fields separated by tabs
// and escaped as the record's are:
//
//   # brindlemar catalogue 1
//   # run     copy  2026/12/20-15:30:55  /home/u/photos   the kind, start (UTC), source folder
//   # medium  1  USB_STICK  1234-ABCD                      number, label, UUID
//   # file    123456  2026/08/01-10:00:00                  the next file's size and last write
//   9f86d081884c7d65...  photos/a.jpg
//
// Its name (CatalogueName) tells the run and the medium: a second run onto a medium writes
// its own beside the first.

struct CatalogueFile {
    QByteArray relative;  // below the medium's root: "a/x.txt"
    quint64 size = 0;
    qint64 lastWriteUtc = 0; // seconds since 1970, UTC
    QByteArray sha256;    // the digest's 32 bytes
};

struct Catalogue {
    RecordKind kind = RecordKind::Copy;
    qint64 startUtc = 0;     // the run's start
    QByteArray sourceFolder; // the run's source folder
    int medium = 0;          // the medium's number in the run
    QString label;
    QString uuid;
    QList<CatalogueFile> files;
};

// "brindlemar-2026-12-20_15-30-55-copy-1.sha256": the run's start (UTC), kind and the
// medium's number.
QByteArray CatalogueName(RecordKind kind, qint64 startUtc, int medium);
// Whether Name is a catalogue's name.
bool IsCatalogueName(const QByteArray& name);
// The head of a catalogue: every line before its files.
QByteArray CatalogueHead(const Catalogue& catalogue);
// The lines of one file.
QByteArray CatalogueLines(const CatalogueFile& file);
// The whole catalogue.
QByteArray FormatCatalogue(const Catalogue& catalogue);
// A catalogue read back; none when Text is not one. Files whose lines are damaged are left
// out; Damaged, when given, counts them.
std::optional<Catalogue> ParseCatalogue(const QByteArray& text, int* damaged = nullptr);
