// Qt's own dialogs as the program shows them: in Japanese once the translations are
// installed, and with the file filters labelled as the program names them.
#include "dialogs/Prompts.h"
#include "app/Translations.h"
#include "tests/harness/TestMain.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// Runs Inspect on the file dialog that Prompts shows for Request, then cancels it.
QStringList showFileDialog(const FileDialogRequest& request, const std::function<void(QFileDialog*)>& inspect)
{
    bool seen = false;
    // FileDialog does not return until the dialog closes, so the inspection is queued beforehand
    // and runs from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        inspect(dialog);
        // Rejecting ends that loop and lets FileDialog return; without it the test would hang.
        dialog->reject();
    });
    Prompts prompts;
    const QStringList chosen = prompts.FileDialog(nullptr, request);
    if (!seen)
        qWarning("no file dialog was shown");
    return chosen;
}

// The texts come in the button box's own order, and the test compares them as an ordered list: the
// accepting button first, then cancel.
QStringList buttonTexts(QWidget* dialog)
{
    QStringList texts;
    for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
        texts << b->text();
    return texts;
}

// The names the dialog's list offers for choosing, sorted.
QStringList listedNames(QFileDialog* dialog)
{
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QStringList names;
    // The model is a tree, so rows are counted under the view's root, the folder on display, and
    // not under the top of the model.
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < view->model()->rowCount(root); ++r) {
        const QModelIndex index = view->model()->index(r, 0, root);
        // A disabled row may be seen but not chosen, so it does not count as offered.
        if (view->model()->flags(index) & Qt::ItemIsEnabled)
            names << index.data().toString();
    }
    names.sort();
    return names;
}

// Opening for writing creates the empty file; the QFile destructor closes it.
void touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}
}

class StandardDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the tests, so the translators are in place when the dialogs
    // build their texts. If it fails, the tests are not run.
    void initTestCase() { QVERIFY(InstallTranslations(*qApp)); }

    void messageBoxButtonsInJapanese()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Brindlemar"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // The box is never shown: its buttons have their texts as soon as it is constructed.
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
    }

    void fileDialogsInJapanese_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("open a file") << int(FileDialogRequest::ExistingFile) << QStringList{u"開く(&O)"_s, u"キャンセル"_s};
        QTest::newRow("name a file") << int(FileDialogRequest::AnyFile) << QStringList{u"保存(&S)"_s, u"キャンセル"_s};
        QTest::newRow("choose a folder") << int(FileDialogRequest::Folder) << QStringList{u"選択(&C)"_s, u"キャンセル"_s};
    }
    void fileDialogsInJapanese()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, buttons);
        QTemporaryDir dir;
        FileDialogRequest request;
        request.mode = FileDialogRequest::Mode(mode);
        request.directory = dir.path();
        // Stays empty if no dialog came up, so the comparison below fails in that case too.
        QStringList shown;
        showFileDialog(request, [&](QFileDialog* d) { shown = buttonTexts(d); });
        QCOMPARE(shown, buttons);
    }

    // The all-files row reads "全てのﾌｧｲﾙ (*.*)" and lists every name, also one without a dot.
    void filtersLabelledAsNamed()
    {
        QTemporaryDir dir;
        for (const char* name : {"a.wav", "b.txt", "README"})
            touch(dir.filePath(QLatin1String(name)));
        FileDialogRequest request;
        request.nameFilters = {QStringLiteral("ｻｳﾝﾄﾞﾌｧｲﾙ (*.wav)"), QStringLiteral("全てのﾌｧｲﾙ (*.*)")};
        request.directory = dir.path();
        QStringList labels, first, all;
        showFileDialog(request, [&](QFileDialog* d) {
            auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; i < types->count(); ++i)
                labels << types->itemText(i);
            // The folder is read in the background, hence the retries. A QTRY macro that fails
            // returns only from this lambda, so showFileDialog still rejects the dialog and the
            // test can end.
            QTRY_COMPARE(listedNames(d), QStringList{u"a.wav"_s});
            first = listedNames(d);
            types->setFocus();
            // A key press makes the combo box emit activated, which is what switches the dialog's
            // filter; setting the index from code would not emit it.
            QTest::keyClick(types, Qt::Key_Down); // as the user picks the next row
            QTRY_COMPARE(listedNames(d).size(), 3);
            all = listedNames(d);
        });
        QCOMPARE(labels, request.nameFilters);
        QCOMPARE(first, QStringList{u"a.wav"_s});
        // The sort goes by character code, which puts the capital R of README before the small
        // letters.
        QCOMPARE(all, (QStringList{u"README"_s, u"a.wav"_s, u"b.txt"_s}));
    }
};

BRINDLEMAR_TEST_MAIN(StandardDialogsTest)
#include "tst_standarddialogs.moc"

