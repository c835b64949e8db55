/*
 * Runs a QueueBatch on one worker thread through RunJobs. The count of finished files and the
 * current file's percent are kept in atomics that Progress reads from the UI thread. Each file's
 * result and the final Done are posted back with queued invokeMethod calls. That last call clears
 * FRunning and joins the thread, so Start refuses a new batch until it has run.
 */
#include "app/window/ExportQueue.h"

#include "batch/FileExport.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>

namespace corvanel::window {

ExportQueue::~ExportQueue() {
    // The abort is set before the join, so the worker stops at its next check instead of finishing
    // the batch.
    Abort();
    Join();
}

void ExportQueue::Join() {
    if (FThread.joinable())
        FThread.join();
}

bool ExportQueue::Start(QueueBatch batch) {
    if (FRunning)
        return false;
    Join();
    FBatch = std::move(batch);
    FAbort.store(false);
    FFinished.store(0);
    FCurrent.store(0.0);
    FRunning = true;
    // The worker reads FBatch without a lock; the FRunning check above keeps Start from replacing
    // it while the worker runs.
    FThread = std::thread([this] {
        const std::size_t count = FBatch.Plan.size();
        const auto report = [this](std::size_t i, const TJobResult& r) {
            const QString message = QString::fromStdString(r.Message);
            QMetaObject::invokeMethod(
                this,
                [this, i, outcome = static_cast<int>(r.Outcome), message] {
                    emit FileDone(static_cast<int>(i), outcome, message);
                },
                Qt::QueuedConnection);
        };
        const auto job = [this, &report](std::size_t i) {
            FCurrent.store(0.0);
            const std::function<void(double)> progress = [this](double percent) {
                FCurrent.store(percent);
            };
            TJobResult result;
            try {
                result =
                    ExportPlannedFile(FBatch.Plan[i], FBatch.Format, FBatch.Controls[i],
                                      FBatch.Quality, false, FBatch.Catalogue, progress, FAbort);
            } catch (const std::exception& failure) {
                result.Outcome = TJobOutcome::Failed;
                result.Message = failure.what();
            }
            FFinished.fetch_add(1);
            report(i, result);
            return result;
        };
        // One worker: playback goes on beside it.
        std::vector<TJobResult> results = RunJobs(count, 1, job, FAbort);
        for (std::size_t i = 0; i < results.size(); ++i) {
            // Files that RunJobs never began get a message and are reported as well, so their
            // indices also receive a FileDone.
            if (results[i].Outcome == TJobOutcome::NotStarted) {
                results[i].Message = "stopped before it began";
                report(i, results[i]);
            }
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                // This is posted as the worker's last act, so the join here waits at most for the
                // thread to return.
                FRunning = false;
                Join();
                emit Done();
            },
            Qt::QueuedConnection);
    });
    return true;
}

double ExportQueue::Progress() const {
    const std::size_t count = FBatch.Plan.size();
    if (count == 0)
        return 0.0;
    // Finished files count whole and the running one by its fraction. E.g. 4 files, 1 done and the
    // current one at 50% gives 1.5 of 4, which is 37.5. The min keeps the result at 100 at most.
    const double done = FFinished.load() + (FRunning ? FCurrent.load() / 100.0 : 0.0);
    return std::min(100.0, 100.0 * done / static_cast<double>(count));
}

} // namespace corvanel::window
