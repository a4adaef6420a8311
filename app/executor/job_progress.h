#pragma once
// The job progress record that the job thread writes and the main window's timer reads.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct TJobProgress {
    std::atomic<int> unitsDone{0}, unitsTotal{0};
    std::atomic<int> drillsDone{0}, drillsTotal{0};  ///< shown as "PLINE:%d/%d"
    std::atomic<int> blocksDone{0}, blocksTotal{0};
    std::atomic<int64_t> startTime{0}, endTime{0};    ///< seconds
    std::atomic<uint64_t> startTick{0};               ///< milliseconds of the tick counter
    std::atomic<int64_t> priorTime{0};                ///< seconds of the automatic run before this job
    std::atomic<int> running{0};                      ///< 1 while a job runs
    std::atomic<int> dataError{0};                    ///< with the text "DATA ERROR"
    std::atomic<int> arcWarning{0};                   ///< with the text "ARC->SEG"
    std::atomic<int> jumpError{0}, arcError{0}, segmentError{0};
    std::atomic<int> arcFallback{0};
    std::atomic<int> refresh{0};                      ///< asks for a redraw of the progress bar

    /// Starts a job: done counters 0, totals at least 1, start time and tick now,
    /// running, the warning and error flags of the scanner cleared. The data-error flag,
    /// the end time, the prior time and the texts keep their values.
    void Start(int blocks, int drills, int units);
    /// Each done counter limited to its total.
    void LimitToTotals();

    void SetTexts(const std::string& error, const std::string& warning) {
        std::lock_guard<std::mutex> lock(mutex_);
        errorText_ = error;
        warningText_ = warning;
    }
    std::string ErrorText() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return errorText_;
    }
    std::string WarningText() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return warningText_;
    }

private:
    mutable std::mutex mutex_;
    std::string errorText_, warningText_;
};
