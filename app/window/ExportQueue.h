#pragma once
// ExportQueue: the window's queue written as a batch, one file after another on a thread of
// its own, each by the batch's own export (its own processor and chain, nothing shared with
// playback), so the window and playback go on meanwhile. Results are those of corvanel-cli.
//
// Threads: constructed, started, aborted and destroyed on the UI thread; FileDone and Done
// are delivered there (queued). Destroying a running queue aborts it and waits for its end.
#include "batch/BatchPlan.h"
#include "batch/JobRunner.h"
#include "controls/ControlValues.h"
#include "export/EncoderCatalogue.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corvanel::window {

struct QueueBatch {
    std::vector<TPlannedFile> Plan;
    std::vector<ControlValues> Controls; // one per planned file
    TOutputFormat Format;
    int Quality = 1;
    TEncoderCatalogue Catalogue;
};

class ExportQueue : public QObject {
    Q_OBJECT
  public:
    explicit ExportQueue(QObject* parent = nullptr) : QObject(parent) {}
    ~ExportQueue() override;

    // False while a batch runs.
    bool Start(QueueBatch batch);
    // No further file begins; the one being written stops and keeps what was written.
    void Abort() { FAbort.store(true); }
    bool Running() const { return FRunning; }
    // 0 ... 100 over the whole batch: finished files whole, the current one by its progress.
    double Progress() const;

  signals:
    // outcome: a TJobOutcome.
    void FileDone(int index, int outcome, const QString& message);
    void Done();

  private:
    void Join();

    QueueBatch FBatch;
    std::thread FThread;
    std::atomic<bool> FAbort{false};
    std::atomic<int> FFinished{0};
    std::atomic<double> FCurrent{0.0};
    bool FRunning = false;
};

} // namespace corvanel::window
