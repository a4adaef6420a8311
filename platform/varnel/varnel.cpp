/*
 * Answers the C entry points of the motion-controller library from a simulation. Commands and
 * programme lines go to the SimController of the given card; the digital input and output calls go
 * straight to the one shared Machine and use the controller just to check that it is open. A
 * second part plays the dynamic loader: OpenLibrary hands out a token, and FindSymbol accepts that
 * token and looks names up in a fixed table of these same functions. Test switches make the
 * library, its version or one entry point disappear.
 */
#include "platform/varnel/varnel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/core/file_replace.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

using platform::varnel::SimController;

namespace {

constexpr int kFail = -1;

// Cards count from 1 to 8. Entry points check this first, so SimController::Get is not reached
// with a number outside the range.
bool ValidCard(int card) { return card >= 1 && card <= 8; }

// On failure *value stays as it was, so a caller must look at the result before using the word.
int ReadWord(int card, int bank, int port, int* value, bool outputs) {
    if (!ValidCard(card) || !value || !SimController::Get(card).IsOpen()) return kFail;
    auto& m = platform::machine::Machine::Instance();
    *value = static_cast<int>(outputs ? m.Outputs(bank, port) : m.Inputs(bank, port));
    return 0;
}

int WriteWord(int card, int bank, int port, uint32_t value) {
    if (!ValidCard(card) || !SimController::Get(card).IsOpen()) return kFail;
    platform::machine::Machine::Instance().SetOutputs(bank, value, port);
    return 0;
}

}  // namespace

extern "C" {

int mcc_config(int card, int, int port, const char* address) {
    if (!ValidCard(card)) return kFail;
    return SimController::Get(card).Config(port, address ? address : "");
}

int mcc_open(int card) { return ValidCard(card) ? SimController::Get(card).Open() : kFail; }
int mcc_close(int card) { return ValidCard(card) ? SimController::Get(card).Close() : kFail; }

// The command runs even when reply is null or capacity is 0; then just the result code comes back.
// A long answer is cut without a change in the result: with capacity 4, the answer 12345 gives 123
// and the terminator.
int mcc_get_response(int card, const char* command, char* reply, int capacity) {
    if (!ValidCard(card) || !command) return kFail;
    std::string answer;
    const int result = SimController::Get(card).Command(command, answer);
    if (reply && capacity > 0) {
        const size_t n = std::min(answer.size(), static_cast<size_t>(capacity - 1));
        std::memcpy(reply, answer.data(), n);
        reply[n] = '\0';
    }
    return result;
}

int mcc_send_line(int card, const char* line) {
    if (!ValidCard(card) || !line) return kFail;
    return SimController::Get(card).SendLine(line);
}

// These answer failure for any card, yet kEntries lists them, so a program that binds them by name
// still finds them.
int mcc_data_download(int, const char*, int, int) { return kFail; }
int mcc_data_upload(int, const char*, int, int) { return kFail; }
int mcc_get_version(int card, char* text, int capacity) {
    return mcc_get_response(card, "VER", text, capacity);
}
int mcc_buffer_open(int) { return kFail; }
int mcc_buffer_close(int) { return kFail; }
int mcc_buffer_getcmdcnt(int, int*) { return kFail; }

int mcc_gpin_read(int card, int port, int* value) { return ReadWord(card, platform::machine::kBankGp, port, value, false); }
int mcc_gpout_read(int card, int port, int* value) { return ReadWord(card, platform::machine::kBankGp, port, value, true); }
int mcc_gpout_write(int card, int port, unsigned short value) {
    return WriteWord(card, platform::machine::kBankGp, port, value);
}
int mcc_l32exin_read(int card, int port, int* value) { return ReadWord(card, platform::machine::kBankEx, port, value, false); }
int mcc_l32exout_read(int card, int port, int* value) { return ReadWord(card, platform::machine::kBankEx, port, value, true); }
int mcc_l32exout_write(int card, int port, int value) {
    return WriteWord(card, platform::machine::kBankEx, port, static_cast<uint32_t>(value));
}
int mcc_h24exin_read(int card, int port, int* value) { return ReadWord(card, platform::machine::kBankH24, port, value, false); }
int mcc_h24exout_read(int card, int port, int* value) { return ReadWord(card, platform::machine::kBankH24, port, value, true); }
int mcc_h24exout_write(int card, int port, int value) {
    // Bits 24 to 31 are dropped before the write: -1 arrives as 0xFFFFFF.
    return WriteWord(card, platform::machine::kBankH24, port, static_cast<uint32_t>(value) & 0xFFFFFFu);
}

// Nothing is copied: success means just that the controller is open and the file could be opened
// for reading.
int mcc_file_download(int card, const char* path, int, int) {
    if (!ValidCard(card) || !path || !SimController::Get(card).IsOpen()) return kFail;
    std::ifstream in(path, std::ios::binary);
    return in ? 0 : kFail;
}

int mcc_file_upload(int card, const char* path, int kind, int, int) {
    if (!ValidCard(card) || !path || !SimController::Get(card).IsOpen()) return kFail;
    std::string out;
    if (kind == 7) {
        for (const auto& line : SimController::Get(card).Log()) out += line + "\r\n";
    }
    // Whole or not at all, as the host's earlier upload of that name is kept on failure.
    return platform::ReplaceFile(path, out) ? 0 : kFail;
}

int mcc_do_cpwm(int, int, int, int) { return 0; }

int mcc_gm_load_corfile(int card, const char* path, int head, int, int) {
    // The simulated board keeps no correction table: any named file for a head loads.
    if (!ValidCard(card) || !path || !*path || (head != 1 && head != 2)) return kFail;
    return 0;
}

}  // extern "C"

namespace platform::varnel {

namespace {

std::atomic<bool> g_missing{false};
std::atomic<bool> g_noVersion{false};
// The simulation's own version, as the library's version resource gives it.
constexpr char kProductVersion[] = "1.0.0.0";
// Guards g_hidden, a string that must not be read while another thread assigns it.
std::mutex g_hiddenMutex;
std::string g_hidden;
// Its address is the library handle; the value is never read.
int g_libraryToken = 0;

struct Entry {
    const char* name;
    void* address;
};

// Turns a typed function pointer into the untyped address a loader hands out. The caller must cast
// it back to the exact signature before calling.
template <class F>
void* Address(F* f) {
    return reinterpret_cast<void*>(f);
}

// What FindSymbol can find. A new entry point needs a row here as well; without one the lookup
// answers null although the function links.
const Entry kEntries[] = {
    {"mcc_config", Address(&mcc_config)},
    {"mcc_open", Address(&mcc_open)},
    {"mcc_close", Address(&mcc_close)},
    {"mcc_get_response", Address(&mcc_get_response)},
    {"mcc_send_line", Address(&mcc_send_line)},
    {"mcc_data_download", Address(&mcc_data_download)},
    {"mcc_data_upload", Address(&mcc_data_upload)},
    {"mcc_get_version", Address(&mcc_get_version)},
    {"mcc_buffer_open", Address(&mcc_buffer_open)},
    {"mcc_buffer_close", Address(&mcc_buffer_close)},
    {"mcc_buffer_getcmdcnt", Address(&mcc_buffer_getcmdcnt)},
    {"mcc_gpin_read", Address(&mcc_gpin_read)},
    {"mcc_gpout_read", Address(&mcc_gpout_read)},
    {"mcc_gpout_write", Address(&mcc_gpout_write)},
    {"mcc_l32exin_read", Address(&mcc_l32exin_read)},
    {"mcc_l32exout_read", Address(&mcc_l32exout_read)},
    {"mcc_l32exout_write", Address(&mcc_l32exout_write)},
    {"mcc_h24exin_read", Address(&mcc_h24exin_read)},
    {"mcc_h24exout_read", Address(&mcc_h24exout_read)},
    {"mcc_h24exout_write", Address(&mcc_h24exout_write)},
    {"mcc_file_download", Address(&mcc_file_download)},
    {"mcc_file_upload", Address(&mcc_file_upload)},
    {"mcc_do_cpwm", Address(&mcc_do_cpwm)},
    {"mcc_gm_load_corfile", Address(&mcc_gm_load_corfile)},
};

}  // namespace

// The name must match exactly, case included: varnel.dll gives null. g_missing is looked at only
// here, so a handle obtained earlier keeps working after the library is made missing.
void* OpenLibrary(const char* name) {
    if (g_missing || !name || std::strcmp(name, "Varnel.dll") != 0) return nullptr;
    return &g_libraryToken;
}

void* FindSymbol(void* library, const char* name) {
    if (library != &g_libraryToken || !name) return nullptr;
    {
        // The lock covers just the comparison; kEntries is constant and needs none.
        std::lock_guard<std::mutex> lock(g_hiddenMutex);
        if (g_hidden == name) return nullptr;
    }
    for (const auto& e : kEntries) {
        if (std::strcmp(e.name, name) == 0) return e.address;
    }
    return nullptr;
}

// Nothing to release: the token is static, and addresses already looked up remain callable.
void CloseLibrary(void*) {}

void SimulateMissingLibrary(bool missing) { g_missing = missing; }

std::string ProductVersion() { return g_noVersion ? std::string() : std::string(kProductVersion); }

void SimulateNoVersionInformation(bool none) { g_noVersion = none; }

// One name is held at a time: hiding a second entry point shows the first again. Addresses handed
// out before the call still work.
void HideEntryPoint(const char* name) {
    std::lock_guard<std::mutex> lock(g_hiddenMutex);
    g_hidden = name ? name : "";
}

}  // namespace platform::varnel
