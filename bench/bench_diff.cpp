// bench_diff SRC HISTORY MEDIUM: the differential copy of SRC against HISTORY onto the empty
// folder MEDIUM; prints the seconds it took. Fails when anything was copied, since HISTORY
// records every file of SRC.
#include "bench/BenchForms.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    BenchForms forms(argv[3], "[Program]\r\nLogFolder=/tmp/\r\n");
    forms.chooseSource(QString::fromLocal8Bit(argv[1]));
    forms.prompts.answer(QString::fromLocal8Bit(argv[2]));
    const double seconds = forms.time(Form1->MRDiffCopy);
    const bool nothingCopied = QDir(QFile::decodeName(argv[3])).isEmpty() && forms.prompts.errors.isEmpty();
    std::printf("%.3f\n", seconds);
    if (!nothingCopied)
        std::fprintf(stderr, "bench_diff: files were copied or an error was reported: %s\n",
                     qPrintable(forms.prompts.errors.join(QLatin1Char(' '))));
    return nothingCopied ? 0 : 1;
}
