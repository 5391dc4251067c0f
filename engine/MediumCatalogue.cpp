/*
 * Turns the list of a medium's files into catalogue text and reads such text back. A file takes
 * two lines, a "# file" line with its size and time, then a digest line with its hash and name,
 * and the parser pairs them by their order alone. The "#" lines use the record's field escaping,
 * the digest lines that of the checksum tool. Writer and parser rely on the same first line, kind
 * words and column positions, so a change on one side needs its match on the other.
 */
#include "engine/MediumCatalogue.h"
#include "support/History.h"

#include <QDateTime>

namespace {
// ParseCatalogue takes only text that begins with exactly this and a line feed, so a change here
// makes the catalogues already on media unreadable.
const QByteArray kFirstLine = "# brindlemar catalogue 1";

QByteArray commentLine(std::initializer_list<QByteArray> fields)
{
    QByteArrayList escaped;
    for (const QByteArray& f : fields)
        escaped.append(EscapeRecordField(f));
    return "# " + escaped.join('\t') + '\n';
}

// The name as the checksum tool writes it, and whether it had to be escaped.
QByteArray escapedName(const QByteArray& name, bool* escaped)
{
    *escaped = name.contains('\\') || name.contains('\n') || name.contains('\r');
    if (!*escaped)
        return name;
    QByteArray out;
    for (const char c : name) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Undoes escapedName. None for a backslash at the end or before a character other than a
// backslash, n or r, so that a damaged name is not taken for a different one.
std::optional<QByteArray> unescapedName(const QByteArray& name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            out += name[i];
            continue;
        }
        if (++i == name.size())
            return std::nullopt;
        switch (name[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::optional<qint64> utcSeconds(const QByteArray& text)
{
    // fromString reads the text as local time. The same date and clock reading are then labelled
    // UTC instead of being converted, which would shift them by the PC's offset:
    // "1970/01/01-00:01:00" gives 60.
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy/MM/dd-HH:mm:ss"));
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(time.date(), time.time(), Qt::UTC).toSecsSinceEpoch();
}

std::optional<RecordKind> kindOf(const QByteArray& word)
{
    for (const RecordKind kind : {RecordKind::Copy, RecordKind::DiffCopy})
        if (RecordKindWord(kind) == word)
            return kind;
    return std::nullopt;
}

// The fields of a "#" line, unescaped.
QByteArrayList commentFields(const QByteArray& line)
{
    // Split first and unescaped after, so that a tab restored inside a field cannot cut it in two.
    // A split gives at least one field, so f[0] exists even for a bare "# ".
    QByteArrayList fields = line.mid(2).split('\t');
    for (QByteArray& f : fields)
        f = UnescapeRecordField(f);
    return fields;
}
} // namespace

QByteArray CatalogueName(RecordKind kind, qint64 startUtc, int medium)
{
    const QByteArray start = QDateTime::fromSecsSinceEpoch(startUtc, Qt::UTC)
                                 .toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")).toLatin1();
    return "brindlemar-" + start + '-' + RecordKindWord(kind) + '-' + QByteArray::number(medium) + ".sha256";
}

bool IsCatalogueName(const QByteArray& name)
{
    // The date, kind and number between the two ends are not looked at, and a slash there passes
    // too: a caller that wants names at the root tests for it itself.
    return name.startsWith("brindlemar-") && name.endsWith(".sha256");
}

QByteArray CatalogueHead(const Catalogue& catalogue)
{
    return kFirstLine + '\n'
        + commentLine({"run", RecordKindWord(catalogue.kind), FormatUtcTime(catalogue.startUtc), catalogue.sourceFolder})
        + commentLine({"medium", QByteArray::number(catalogue.medium), catalogue.label.toUtf8(), catalogue.uuid.toUtf8()});
}

QByteArray CatalogueLines(const CatalogueFile& file)
{
    bool escaped = false;
    const QByteArray name = escapedName(file.relative, &escaped);
    return commentLine({"file", QByteArray::number(file.size), FormatUtcTime(file.lastWriteUtc)})
        + (escaped ? "\\" : "") + file.sha256.toHex() + "  " + name + '\n';
}

QByteArray FormatCatalogue(const Catalogue& catalogue)
{
    QByteArray out = CatalogueHead(catalogue);
    for (const CatalogueFile& file : catalogue.files)
        out += CatalogueLines(file);
    return out;
}

std::optional<Catalogue> ParseCatalogue(const QByteArray& text, int* damaged)
{
    if (!text.startsWith(kFirstLine + '\n'))
        return std::nullopt;
    Catalogue catalogue;
    int bad = 0;
    std::optional<CatalogueFile> next; // the "# file" line read, waiting for its digest
    bool badFileLine = false;          // the "# file" line read was damaged: so is its file
    for (QByteArray line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.startsWith("# ")) {
            const QByteArrayList f = commentFields(line);
            if (f[0] == "run" && f.size() >= 4) {
                catalogue.kind = kindOf(f[1]).value_or(RecordKind::Copy);
                catalogue.startUtc = utcSeconds(f[2]).value_or(0);
                catalogue.sourceFolder = f[3];
            } else if (f[0] == "medium" && f.size() >= 4) {
                catalogue.medium = f[1].toInt();
                catalogue.label = QString::fromUtf8(f[2]);
                catalogue.uuid = QString::fromUtf8(f[3]);
            } else if (f[0] == "file" && f.size() >= 3) {
                bool ok = false;
                const quint64 size = f[1].toULongLong(&ok);
                const std::optional<qint64> time = utcSeconds(f[2]);
                // A file line whose digest never came counts once, here or after the loop; a
                // damaged one followed by its digest line counts at that line instead. Two good
                // file lines and then one digest make one damaged and one listed file.
                bad += next.has_value() || badFileLine;
                next.reset();
                badFileLine = !ok || !time;
                if (!badFileLine)
                    next = CatalogueFile{{}, size, *time, {}};
            }
            continue;
        }
        if (line.startsWith('#'))
            continue;
        const bool escaped = line.startsWith('\\');
        if (escaped)
            line.remove(0, 1);
        const QByteArray hex = line.left(64);
        std::optional<QByteArray> name = escaped ? unescapedName(line.mid(66)) : line.mid(66);
        const QByteArray digest = QByteArray::fromHex(hex);
        // The shortest line is 64 hex digits, two spaces and one character of name: 67. fromHex
        // skips what is not a hex digit, so 63 digits and a stray "g" still give 32 bytes; only
        // turning them back into hex shows the damage.
        if (!next || line.size() < 67 || line.mid(64, 2) != "  " || digest.size() != 32
            || digest.toHex() != hex.toLower() || !name || name->isEmpty()) {
            ++bad;
            next.reset();
            badFileLine = false;
            continue;
        }
        next->relative = *name;
        next->sha256 = digest;
        catalogue.files.append(*next);
        next.reset();
    }
    bad += next.has_value() || badFileLine;
    if (damaged)
        *damaged = bad;
    return catalogue;
}
