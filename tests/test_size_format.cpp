#include "app/size_format.h"

#include <QTest>

class SizeFormatTest : public QObject {
    Q_OBJECT

private slots:
    void formats_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");

        QTest::newRow("nothing") << qint64(0) << "0.0 KB";
        QTest::newRow("500 B") << qint64(500) << "0.5 KB";
        QTest::newRow("1536 B") << qint64(1536) << "1.5 KB";
        // Exact halves round up, where binary printf rounding would give 0.2 and 1.12.
        QTest::newRow("quarter KiB") << qint64(256) << "0.3 KB";
        QTest::newRow("just under a tenth") << qint64(51) << "0.0 KB";
        QTest::newRow("largest KB") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1 MiB") << qint64(1048576) << "1.0 MB";
        QTest::newRow("1.25 MiB") << qint64(1310720) << "1.3 MB";
        QTest::newRow("5 MiB") << qint64(5 * 1048576) << "5.0 MB";
        QTest::newRow("12.4 MB") << qint64(13002342) << "12.4 MB";
        QTest::newRow("largest MB") << qint64(1073741823) << "1024.0 MB";
        QTest::newRow("1 GiB") << qint64(1073741824) << "1.00 GB";
        QTest::newRow("1.125 GiB") << qint64(1207959552) << "1.13 GB";
        QTest::newRow("no thousands separator") << qint64(1234567) * 1073741824 << "1234567.00 GB";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "8589934592.00 GB";
    }

    void formats()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QCOMPARE(formatSize(bytes), shown);
    }

    // QML reaches the same formatting through the Format singleton.
    void invokable()
    {
        Format format;
        QString text;
        QVERIFY(QMetaObject::invokeMethod(&format, "size", Q_RETURN_ARG(QString, text), Q_ARG(qint64, 1536)));
        QCOMPARE(text, QStringLiteral("1.5 KB"));
    }
};

QTEST_GUILESS_MAIN(SizeFormatTest)
#include "test_size_format.moc"
