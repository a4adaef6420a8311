#pragma once
// Shared pieces of the executor's tests: a parameter store in a folder of its own that
// is also the program folder, a controller with scripted replies, a host and a notice
// handler that record what the executor shows, and recording windows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/devices/device_notice.h"
#include "app/executor/executor_host.h"
#include "app/motion/mcc_test_basic.h"
#include "app/params/para_store.h"
#include "app/params/test_util.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_port.h"

namespace executor_test {

/// A controller whose replies come from a script: per command a queue of replies (the
/// last one repeats), else a default function; every command is recorded.
class ScriptedMcc : public MCC_TEST_BASIC {
public:
    int Query(char* reply, int capacity, const char* command) override {
        std::string answer;
        int ok = 1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back(command);
            auto it = replies_.find(command);
            if (it != replies_.end() && !it->second.empty()) {
                answer = it->second.front();
                if (it->second.size() > 1) it->second.pop_front();
            } else if (fallback_) {
                answer = fallback_(command);
            }
            if (failing_.count(command)) ok = 0;
        }
        if (reply && capacity > 0) {
            const size_t n = std::min(answer.size(), static_cast<size_t>(capacity - 1));
            answer.copy(reply, n);
            reply[n] = '\0';
        }
        return ok;
    }
    void Reply(const std::string& command, std::vector<std::string> replies) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[command] = std::deque<std::string>(replies.begin(), replies.end());
    }
    void Fail(const std::string& command) {
        std::lock_guard<std::mutex> lock(mutex_);
        failing_[command] = true;
    }
    void Fallback(std::function<std::string(const std::string&)> f) {
        std::lock_guard<std::mutex> lock(mutex_);
        fallback_ = std::move(f);
    }
    std::vector<std::string> Commands() {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    void ClearCommands() {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> commands_;
    std::map<std::string, std::deque<std::string>> replies_;
    std::map<std::string, bool> failing_;
    std::function<std::string(const std::string&)> fallback_;
};

/// Records what the executor asks of the windows.
class RecordingHost : public IExecutorHost {
public:
    bool MainWindowExists() override { return true; }
    bool IsAutomaticCycle() override { return automatic; }
    void ShowLaserTemperature(bool alarm, double value) override {
        std::lock_guard<std::mutex> lock(mutex);
        temperatures.push_back({alarm, value});
    }
    void SetHomeButtonText(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        homeButton = text;
    }
    void UnloadPlatform() override { ++unloads; }
    void ShowStartupStage(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        stages.push_back(text);
    }

    std::mutex mutex;
    std::atomic<bool> automatic{false};
    std::vector<std::pair<bool, double>> temperatures;
    std::string homeButton;
    std::atomic<int> unloads{0};
    std::vector<std::string> stages;
};

/// One shown message box.
struct TNotice {
    std::string text, caption;
    int timeoutMs = 0;
};

/// Records the device message boxes while it lives.
class NoticeRecorder {
public:
    NoticeRecorder() {
        SetDeviceNoticeHandler([this](const std::string& text, const std::string& caption, int timeoutMs) {
            std::lock_guard<std::mutex> lock(mutex_);
            notices_.push_back({text, caption, timeoutMs});
        });
    }
    ~NoticeRecorder() { SetDeviceNoticeHandler(nullptr); }
    std::vector<TNotice> Notices() {
        std::lock_guard<std::mutex> lock(mutex_);
        return notices_;
    }
    bool Shown(const std::string& text) {
        for (const auto& n : Notices()) {
            if (n.text == text) return true;
        }
        return false;
    }

private:
    std::mutex mutex_;
    std::vector<TNotice> notices_;
};

/// A parameter store in a folder of its own, which is the program folder for the test.
class StoreFixture {
public:
    StoreFixture() {
        CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
        ::setenv("CORVANE_HOME", dir.Path().c_str(), 1);
        store = std::make_unique<CParaStore>(dir.Path());
        // Empty settings files load every key's default.
        for (const char* name : {"PrefDev.ini", "PrefSys.ini", "PrefDpa.ini", "PrefCtrl.ini", "CoilAutoProc.ini",
                                 "GlobalPara.ini", "QRCodePara.ini"})
            params::test::WriteFile(dir / name, "");
        for (CParaInfo* para : std::initializer_list<CParaInfo*>{&store->DevicePara, &store->Settings, &store->DpaPara,
                                                                 &store->ControlPara, &store->CoilAutoProc,
                                                                 &store->GlobalPara, &store->QRCodePara})
            para->Load();
        store->Settings.Info.Language = 1;
    }
    ~StoreFixture() { ::unsetenv("CORVANE_HOME"); }
    TDeviceParaInfo& Dev() { return store->DevicePara.Info; }

    params::test::TempDir dir;
    std::unique_ptr<CParaStore> store;
};

/// Whether the expected texts occur in this order within the log.
inline ::testing::AssertionResult InOrder(const std::vector<std::string>& log, const std::vector<std::string>& expected) {
    size_t at = 0;
    for (const auto& e : expected) {
        while (at < log.size() && log[at] != e) ++at;
        if (at == log.size()) return ::testing::AssertionFailure() << "\"" << e << "\" missing or out of order";
        ++at;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace executor_test
