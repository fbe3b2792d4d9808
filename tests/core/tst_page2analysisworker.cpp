#include "core/Page2AnalysisWorker.h"

#include <QtTest>

using namespace rc;

class TestPage2AnalysisWorker : public QObject
{
    Q_OBJECT

private slots:
    void page2WorkerIsOneSerialExecutor()
    {
        QCOMPARE(&Page2AnalysisWorker::shared(), &Page2AnalysisWorker::shared());
        QCOMPARE(Page2AnalysisWorker::shared().executor().maxThreadCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPage2AnalysisWorker)
#include "tst_page2analysisworker.moc"
