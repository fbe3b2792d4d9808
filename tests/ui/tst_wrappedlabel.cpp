#include "ui/WrappedLabel.h"

#include <QtTest>

using namespace rc;

// A wrapped label measures each width once; what it answers is QLabel's
// answer for the same text, also after the text, the font or the margins
// changed.
class TestWrappedLabel : public QObject
{
    Q_OBJECT

private slots:
    void aWrappedLabelsHeightsAreQLabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("nextText");
        QTest::newRow("one step") << "Starting..." << "Loading media folders...";
        QTest::newRow("a step that wraps") << QStringLiteral("Preparing stores ... ").repeated(8) << "Short";
        QTest::newRow("detail lines") << "\u2022 Starting\n\u2022 Parallel start-up: ON\n\u2022 Loading the media folder list"
                                      << "\u2022 Starting";
    }
    void aWrappedLabelsHeightsAreQLabels()
    {
        QFETCH(QString, text);
        QFETCH(QString, nextText);
        QLabel reference;
        reference.setWordWrap(true);
        WrappedLabel label;
        for (QLabel *each : {&reference, static_cast<QLabel *>(&label)}) {
            each->setAlignment(Qt::AlignCenter);
            each->setText(text);
        }
        const QList<int> widths{50, 120, 420, 120};
        for (int width : widths)
            QCOMPARE(label.heightForWidth(width), reference.heightForWidth(width));
        reference.setText(nextText);
        label.setText(nextText);
        for (int width : widths)
            QCOMPARE(label.heightForWidth(width), reference.heightForWidth(width));
        QFont larger = label.font();
        larger.setPointSizeF(larger.pointSizeF() * 1.5);
        reference.setFont(larger);
        label.setFont(larger);
        reference.setContentsMargins(10, 8, 10, 8);
        label.setContentsMargins(10, 8, 10, 8);
        for (int width : widths)
            QCOMPARE(label.heightForWidth(width), reference.heightForWidth(width));
    }
};

QTEST_MAIN(TestWrappedLabel)
#include "tst_wrappedlabel.moc"
