/*
 * Keeps a table of named integer registers and answers a text protocol over it. A request reaches
 * Answer through the peer; it reads or sets one register and hands an accepted power or frequency
 * on to the Machine. Value and SetValue work on the same table, so all three take mutex_; SetValue
 * changes the table alone and does not tell the Machine.
 */
#include "platform/machine/sim_uv_laser.h"

#include <stdlib.h>

#include <memory>

#include "platform/core/text.h"
#include "platform/machine/machine.h"

namespace platform::machine {

SimUvLaser::SimUvLaser()
    : values_{{"DIO", 0}, {"QSW", 0}, {"SHT", 0}, {"EXT", 0}, {"PRF", 50000}, {"PWF", 0},
              {"IDI", 0}, {"TDI", 250000}, {"STA", 0}, {"AOW", 0}},
      peer_([this](const std::string& r) { return Answer(r); }) {}

SimUvLaser& SimUvLaser::StartForPort(int port) {
    static std::mutex startMutex;
    static std::unique_ptr<SimUvLaser> laser;
    std::lock_guard<std::mutex> lock(startMutex);
    // Built on the first call and shared by every port asked for later; the static pointer keeps
    // it until the process ends.
    if (!laser) laser = std::make_unique<SimUvLaser>();
    const std::string name = "CORVANE_COM" + std::to_string(port);
    ::setenv(name.c_str(), laser->DevicePath().c_str(), 0);
    return *laser;
}

int SimUvLaser::Value(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unknown name is added here with 0, and Answer recognises it from then on.
    return values_[name];
}

void SimUvLaser::SetValue(const std::string& name, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[name] = value;
}

std::string SimUvLaser::Answer(const std::string& request) {
    std::string command = request;
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!command.empty() && command[0] == '?') {
        auto it = values_.find(command.substr(1));
        if (it == values_.end()) return "ERROR 01\r\n";
        return FormatC("%-8d\r\n", it->second);
    }
    const size_t eq = command.find('=');
    if (eq == std::string::npos) return "ERROR 02\r\n";
    const std::string name = command.substr(0, eq);
    auto it = values_.find(name);
    if (it == values_.end()) return "ERROR 01\r\n";
    it->second = ParseIntPrefix(std::string_view(command).substr(eq + 1));
    // PWF counts in tenths: 990 sets a source power of 99.0, while PRF is passed on unscaled.
    if (name == "PWF") Machine::Instance().SetSourcePower(it->second / 10.0);
    if (name == "PRF") Machine::Instance().SetSourceFrequency(it->second);
    return "OK " + command + "\r\n";
}

}  // namespace platform::machine
