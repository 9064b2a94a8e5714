// The inputs kept from fuzzing (tests/fuzz/corpus/<target>/), each run through the same checks
// as its fuzz target: the settings-file reader and writer, the conversion-table reader and the
// command conversion, the reading of modem answers and of modem output. A file added there
// becomes a case here.
// command conversion, the reading of modem answers, the check of what a phone file sends. A file
// added there becomes a case here.
#include "tests/fuzz/fuzzchecks.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

using Check = std::function<QString(const QByteArray&, const QString&)>;

Check checkFor(const QString& target) {
    if (target == u"profile") return fuzzchecks::checkProfileInput;
    if (target == u"convert") return fuzzchecks::checkConversionInput;
    if (target == u"answerreader")
        return [](const QByteArray& input, const QString&) {
            return fuzzchecks::checkModemOutput(input);
        };
    if (target == u"fieldreader" || target == u"phonefile") return fuzzchecks::checkPhoneFileInput;
    if (target == u"gate")
        return [](const QByteArray& input, const QString&) {
            return fuzzchecks::checkGateInput(input);
        };
    if (target == u"dialfilter")
        return [](const QByteArray& input, const QString&) {
            return fuzzchecks::checkDialFilterInput(input);
        };
    return
        [](const QByteArray& input, const QString&) { return fuzzchecks::checkModemAnswer(input); };
}

} // namespace

class TestRegressions : public QObject {
    Q_OBJECT
private slots:
    void keptInput_data();
    void keptInput();
};

void TestRegressions::keptInput_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");
    const QDir corpus(testsupport::sourcePath(QStringLiteral("tests/fuzz/corpus")));
    int rows = 0;
    const QStringList targets{QStringLiteral("profile"),     QStringLiteral("convert"),
                              QStringLiteral("modemanswer"), QStringLiteral("answerreader"),
                              QStringLiteral("dialfilter"),  QStringLiteral("fieldreader"),
                              QStringLiteral("phonefile"),   QStringLiteral("gate")};
    for (const QString& target : targets) {
        const QDir dir(corpus.filePath(target));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            const QString row = target + u'/' + name;
            QTest::newRow(qPrintable(row)) << target << dir.filePath(name);
            ++rows;
        }
    }
    if (rows == 0) qFatal("no kept inputs under %s", qPrintable(corpus.path()));
}

void TestRegressions::keptInput() {
    QFETCH(QString, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray input = file.readAll();
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString failure = checkFor(target)(input, scratch.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(TestRegressions)
#include "test_regressions.moc"
