/*
 * Drives the helpers that pick, read, save and confirm, with a fake host in place of real dialogs.
 * Each test queues the host's replies before it runs a task to its end: a path, a list of paths or
 * a dialog answer, with an empty one for a cancelled dialog. The replies are used up in the order
 * they were queued, so one fixture can serve several calls. What the helper asked for is then read
 * from the host's recorded requests, and what it did from its result, the message of its FileError
 * or the files left in the fixture's folder.
 */
#include "add/add_fixture.h"
#include "framework/file_helpers.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using quenvo::FileError;
using quenvo::test::AddFixture;
using quenvo::test::runTask;
using FileKind = quenvo::UiHost::FileKind;

namespace {

// A failed open gives a text of its own rather than an empty array, so a missing file cannot pass
// for an empty one in a comparison.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The message of the FileError that `task` threw, empty when it threw none.
template<typename T> QString fileErrorOf(QCoro::Task<T> task) {
    // The task's result is dropped. An exception that is not a FileError passes through, so it
    // cannot be mistaken for a task that succeeded.
    try {
        runTask(std::move(task));
    } catch (const FileError &error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestFileHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pick_data() {
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<FileKind>("kind");
        QTest::addColumn<QByteArray>("content");
        // The length is given because the content starts with a zero byte, where a measured length
        // would stop: nine characters and the literal's closing zero make 10. The CR LF pair would
        // lose a byte if the file were read in text mode.
        QTest::newRow("all files, binary content")
            << QStringList() << FileKind::file << QByteArray("\x00\xff\r\n\x1a png", 10);
        QTest::newRow("images, empty file")
            << QStringList{u"png"_s, u"gif"_s} << FileKind::qrImage << QByteArray();
    }
    void pick() {
        QFETCH(QStringList, extensions);
        QFETCH(FileKind, kind);
        QFETCH(QByteArray, content);
        AddFixture f;
        f.host.files.push_back(f.file(u"chosen"_s, content));
        const std::optional<QByteArray> bytes =
            runTask(quenvo::pickFileBytes(f.context(), extensions, kind));
        QCOMPARE(f.host.fileRequests.size(), 1);
        QCOMPARE(f.host.fileRequests.first().extensions, extensions);
        QCOMPARE(f.host.fileRequests.first().kind, kind);
        QVERIFY(!f.host.fileRequests.first().saving);
        // An empty file is content, not a cancelled dialog.
        QVERIFY(bytes.has_value());
        QCOMPARE(*bytes, content);
    }

    void pickCancelledOrFailing() {
        AddFixture f;
        // One reply for each of the three calls below: a cancelled dialog, a path where nothing
        // exists, and a folder, which cannot be opened as a file. Only the first is a quiet empty
        // result; the other two are errors.
        f.host.files = {std::nullopt, f.folder.filePath(u"missing"_s), f.folder.path()};
        QCOMPARE(runTask(quenvo::pickFileBytes(f.context())), std::nullopt);
        QCOMPARE(fileErrorOf(quenvo::pickFileBytes(f.context())),
                 u"Nie udało się odczytać pliku."_s);
        QCOMPARE(fileErrorOf(quenvo::pickFileBytes(f.context())),
                 u"Nie udało się odczytać pliku."_s);
    }

    // The cap is checked from the size before a byte is read: the large files are sparse.
    void pickRefusesLargeFiles_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("error");
        const QString tooLarge = u"Plik jest za duży."_s;
        // The cap itself is still allowed: 10 bytes pass a cap of 10, and 11 are refused.
        QTest::newRow("at the cap") << qint64(10) << qint64(10) << QString();
        QTest::newRow("a byte over the cap") << qint64(11) << qint64(10) << tooLarge;
        QTest::newRow("a byte over 64 MiB")
            << quenvo::files::maxPackageBytes + 1 << quenvo::files::maxPackageBytes << tooLarge;
        QTest::newRow("a byte over 256 MiB")
            << quenvo::files::maxImageBytes + 1 << quenvo::files::maxImageBytes << tooLarge;
    }
    void pickRefusesLargeFiles() {
        QFETCH(qint64, size);
        QFETCH(qint64, cap);
        QFETCH(QString, error);
        AddFixture f;
        const QString path = f.file(u"chosen"_s, {});
        QVERIFY(QFile(path).resize(size));
        f.host.files.push_back(path);
        QCOMPARE(fileErrorOf(quenvo::pickFileBytes(f.context(), {}, FileKind::file, cap)), error);
        // The rows above are built from these constants and would follow any change to them, so
        // their values are pinned here: 64 << 20 is 67108864 bytes and 256 << 20 is 268435456.
        QCOMPARE(quenvo::files::maxPackageBytes, qint64(64) << 20);
        QCOMPARE(quenvo::files::maxImageBytes, qint64(256) << 20);
    }

    // A device reports no size; it is read no further than a byte past the cap.
    void pickStopsReadingAtTheCap() {
        AddFixture f;
        // The device never reaches an end, so a read without a limit would not return. The check
        // of the size cannot catch it; only counting the bytes that were read can.
        f.host.files = {u"/dev/zero"_s};
        QCOMPARE(fileErrorOf(quenvo::pickFileBytes(f.context(), {}, FileKind::file, 4096)),
                 u"Plik jest za duży."_s);
    }

    // Several files at once, each read whole, in the dialog's order.
    void pickSeveral() {
        AddFixture f;
        // The names are not in alphabetical order, so a sorted result would fail the comparison of
        // the paths. The empty file in the middle must keep its place in the list.
        const QStringList paths{f.file(u"b.png"_s, "second"), f.file(u"a.png"_s, {}),
                                f.file(u"c.png"_s, "third")};
        // The empty second set is the cancelled dialog of the last call in this test.
        f.host.fileSets = {paths, {}};
        // The caps are 16 bytes for one file and 32 for all; these files hold 6, 0 and 5 bytes, 11
        // together, so neither is met.
        const QList<quenvo::PickedFile> picked =
            runTask(quenvo::pickFilesBytes(f.context(), {u"png"_s}, FileKind::qrImage, 16, 32));
        QCOMPARE(f.host.fileRequests.size(), 1);
        QVERIFY(f.host.fileRequests.first().multiple);
        QCOMPARE(f.host.fileRequests.first().extensions, QStringList{u"png"_s});
        QCOMPARE(f.host.fileRequests.first().kind, FileKind::qrImage);
        QCOMPARE(picked.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(picked[i].path, paths[i]);
        QCOMPARE(picked[0].bytes, QByteArray("second"));
        QCOMPARE(picked[1].bytes, QByteArray());
        QCOMPARE(picked[2].bytes, QByteArray("third"));
        // Cancelled.
        QVERIFY(runTask(quenvo::pickFilesBytes(f.context())).isEmpty());
    }

    // Each file has the single file's cap, and all together one of their own; one file that
    // cannot be read fails the choice.
    void pickSeveralRefused_data() {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QString>("error");
        const QString tooLarge = u"Plik jest za duży."_s;
        const QString together = u"Wybrane pliki są razem za duże."_s;
        // With caps of 10 and 25, the sizes 10 + 10 + 5 make exactly 25 and pass. In the next row
        // 1 + 11 is only 12, so the single file's cap alone can refuse it; in the one after, each
        // file fits but 10 + 10 + 6 is 26, so only the common cap can.
        QTest::newRow("each at its cap, all at theirs") << QList<qint64>{10, 10, 5} << QString();
        QTest::newRow("one a byte over its cap") << QList<qint64>{1, 11} << tooLarge;
        QTest::newRow("all a byte over theirs") << QList<qint64>{10, 10, 6} << together;
        // A negative size marks the entry that is turned into a folder.
        QTest::newRow("one unreadable")
            << QList<qint64>{1, -1, 1} << u"Nie udało się odczytać pliku."_s;
    }
    void pickSeveralRefused() {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QString, error);
        AddFixture f;
        QStringList paths;
        for (const qint64 size : sizes) {
            // The number is the count of paths so far, giving plik0, plik1 and so on, so no file
            // overwrites another.
            const QString path = f.file(u"plik"_s + QString::number(paths.size()), {});
            // A folder cannot be read as a file.
            if (size < 0) QVERIFY(QFile::remove(path) && QDir().mkdir(path));
            if (size >= 0) QVERIFY(QFile(path).resize(size));
            paths.append(path);
        }
        f.host.fileSets.push_back(paths);
        QCOMPARE(fileErrorOf(quenvo::pickFilesBytes(f.context(), {}, FileKind::file, 10, 25)),
                 error);
    }

    void saveReplacesWholeFile() {
        AddFixture f;
        // The old content is far longer than the five new bytes, so writing over it without
        // cutting it off would leave a tail of x behind.
        const QString path = f.file(u"konta.quenvoauth"_s, QByteArray(4096, 'x'));
        f.host.files.push_back(path);
        QVERIFY(runTask(quenvo::saveFileBytes(f.context(), u"konta.quenvoauth"_s, "short")));
        QCOMPARE(f.host.fileRequests.first().fileName, u"konta.quenvoauth"_s);
        QVERIFY(f.host.fileRequests.first().saving);
        QCOMPARE(contentOf(path), QByteArray("short"));
        // Nothing of the temporary file is left beside it.
        QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files), QStringList{u"konta.quenvoauth"_s});
    }

    void saveCancelledOrFailing() {
        AddFixture f;
        const QString existing = f.file(u"old"_s, "old content");
        // One reply for each of the three saves: cancelled, a file in a folder that does not
        // exist, and a folder in place of a file. Cancelling gives false, while the other two
        // throw.
        f.host.files = {std::nullopt, f.folder.filePath(u"missing/new"_s), f.folder.path()};
        QVERIFY(!runTask(quenvo::saveFileBytes(f.context(), u"new"_s, "new")));
        QCOMPARE(fileErrorOf(quenvo::saveFileBytes(f.context(), u"new"_s, "new")),
                 u"Nie udało się zapisać pliku."_s);
        // A folder in the file's place stays a folder.
        QCOMPARE(fileErrorOf(quenvo::saveFileBytes(f.context(), u"new"_s, "new")),
                 u"Nie udało się zapisać pliku."_s);
        // Folders are listed too, so this also shows that the missing folder was not created and
        // that no temporary file stayed behind.
        QCOMPARE(QDir(f.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{u"old"_s});
        QCOMPARE(contentOf(existing), QByteArray("old content"));
    }

    void confirmTransfer_data() {
        QTest::addColumn<std::optional<QVariant>>("answer");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Dalej") << std::optional<QVariant>(true) << true;
        QTest::newRow("Anuluj") << std::optional<QVariant>(false) << false;
        // A dialog closed without an answer counts as a refusal, so nothing is transferred unless
        // the user agreed.
        QTest::newRow("dismissed") << std::optional<QVariant>() << false;
    }
    void confirmTransfer() {
        QFETCH(std::optional<QVariant>, answer);
        QFETCH(bool, yes);
        AddFixture f;
        f.host.answers.push_back(answer);
        QCOMPARE(runTask(quenvo::confirmDialog(f.context(), u"Przenieść konta (2)?"_s)), yes);
        const auto &properties = f.host.requests.first().properties;
        QCOMPARE(properties.value(u"title"_s).toString(), u"Przenieść konta (2)?"_s);
        QCOMPARE(properties.value(u"text"_s).toString(),
                 u"Kto zobaczy kody QR lub dostanie plik ORAZ pozna kod transferu, może "
                 u"skopiować te konta. Pokazuj je tylko na swoim drugim urządzeniu."_s);
        QCOMPARE(properties.value(u"cancelText"_s).toString(), u"Anuluj"_s);
        QCOMPARE(properties.value(u"confirmText"_s).toString(), u"Dalej"_s);
        QVERIFY(f.host.requests.first().dismissible);
    }
};

QTEST_MAIN(TestFileHelpers)
#include "test_file_helpers.moc"
