#pragma once
// A simulated UV laser source on a pseudo-terminal, speaking the laser's ASCII command
// protocol ("PWF=990\r\n", "?PRF\r\n", ...). Power and frequency it accepts become the
// laser source state of the simulated machine, so marked vectors carry them. The demo
// run points "COM" n at DevicePath() (CORVANE_COM<n>).
//
// Replies: a setter answers "OK " and the command; a query answers its value
// left-aligned in eight characters, then "\r\n" (the driver needs at least 8 bytes).

#include <map>
#include <mutex>
#include <string>

#include "platform/serial/scripted_peer.h"

namespace platform::machine {

class SimUvLaser {
public:
    SimUvLaser();

    const std::string& DevicePath() const { return peer_.DevicePath(); }
    /// The value of a register ("PWF", "PRF", "DIO", ...).
    int Value(const std::string& name);
    void SetValue(const std::string& name, int value);
    std::vector<std::string> Requests() const { return peer_.Requests(); }

    /// Starts the laser of the simulated machine for the rest of the process and points
    /// "COM" port at it (CORVANE_COM<port>), unless that variable is already set.
    /// Answers the laser (the same one on every call).
    static SimUvLaser& StartForPort(int port);

private:
    std::string Answer(const std::string& request);

    std::mutex mutex_;
    std::map<std::string, int> values_;
    serial::ScriptedPeer peer_;
};

}  // namespace platform::machine
