/*
 * Checks that withReason adds the message of a StateError or FormatError after a given sentence,
 * and returns the sentence unchanged for an ArgumentError, a blank message or an exception from
 * outside the project.
 */
#include "core/errors.h"

#include <QTest>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

// Lets the pointer serve as a data column. A shared pointer to the base keeps each error's dynamic
// type, while a column of std::exception values would slice it away.
Q_DECLARE_METATYPE(std::shared_ptr<const std::exception>)

class TestErrors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What a screen adds after its own sentence: only a message meant for the user.
    void reasonAfterOurSentence_data() {
        using Shown = std::shared_ptr<const std::exception>;
        QTest::addColumn<Shown>("error");
        QTest::addColumn<QString>("text");
        const QString ours = u"Nie udało się zapisać konta."_s;
        QTest::newRow("our error")
            << Shown(std::make_shared<quenvo::StateError>(u"Magazyn jest zablokowany."_s))
            << ours + u" Magazyn jest zablokowany."_s;
        QTest::newRow("format error")
            << Shown(std::make_shared<quenvo::FormatError>(u"Niepoprawny klucz (Base32)"_s))
            << ours + u" Niepoprawny klucz (Base32)"_s;
        QTest::newRow("argument error is a caller's mistake")
            << Shown(std::make_shared<quenvo::ArgumentError>(u"pin"_s, u"PIN musi mieć 6 cyfr"_s))
            << ours;
        // Two spaces count as empty, so no stray blanks end up after the sentence.
        QTest::newRow("empty message")
            << Shown(std::make_shared<quenvo::StateError>(u"  "_s)) << ours;
        QTest::newRow("not ours: its text may carry anything")
            << Shown(std::make_shared<std::runtime_error>("value 123456 rejected")) << ours;
    }
    void reasonAfterOurSentence() {
        QFETCH(std::shared_ptr<const std::exception>, error);
        QFETCH(QString, text);
        QCOMPARE(quenvo::withReason(u"Nie udało się zapisać konta."_s, *error), text);
    }
};

QTEST_GUILESS_MAIN(TestErrors)
#include "test_errors.moc"
