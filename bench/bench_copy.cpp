// bench_copy SRC MEDIUM: the copy run of SRC onto MEDIUM (with a history file); prints the
// seconds it took. MEDIUM must be empty and large enough for all.
#include "bench/BenchForms.h"

#include <QApplication>
#include <QDirIterator>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QByteArray medium = argv[2];
    BenchForms forms(medium, "[Program]\r\nLogFolder=/tmp/\r\n");
    forms.chooseSource(QString::fromLocal8Bit(argv[1]));
    const QString log = forms.dir.path() + QStringLiteral("/copy.log");
    forms.prompts.answer(log);
    const double seconds = forms.time(Form1->MRCopy);
    int files = 0;
    for (QDirIterator it(QFile::decodeName(medium), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++files;
    std::printf("%.3f\n", seconds);
    std::fprintf(stderr, "%d files on the medium, %d exchange dialogs\n", files, Form1->FMediaNo - 1);
    return Form1->FMediaNo == 1 && files > 0 ? 0 : 1;
}
