#pragma once
// The maker's motion-controller library (Varnel.dll), as the program calls it. Every
// entry point takes the controller number first and answers 0 for success. Here the
// library is a simulation: an interpreter of the controller's text command language
// acting on the simulated machine (platform/machine), see sim_controller.h.

extern "C" {

int mcc_config(int card, int mode, int port, const char* address);
int mcc_open(int card);
int mcc_close(int card);
/// Sends a command and copies the terminated reply into reply (at most capacity - 1).
int mcc_get_response(int card, const char* command, char* reply, int capacity);
/// Sends a programme line (or a packet of lines) without reply.
int mcc_send_line(int card, const char* line);
int mcc_data_download(int card, const char* path, int a, int b);
int mcc_data_upload(int card, const char* path, int a, int b);
int mcc_get_version(int card, char* text, int capacity);
int mcc_buffer_open(int card);
int mcc_buffer_close(int card);
int mcc_buffer_getcmdcnt(int card, int* count);
int mcc_gpin_read(int card, int port, int* value);
int mcc_gpout_read(int card, int port, int* value);
int mcc_gpout_write(int card, int port, unsigned short value);
int mcc_l32exin_read(int card, int port, int* value);
int mcc_l32exout_read(int card, int port, int* value);
int mcc_l32exout_write(int card, int port, int value);
int mcc_h24exin_read(int card, int port, int* value);
int mcc_h24exout_read(int card, int port, int* value);
int mcc_h24exout_write(int card, int port, int value);
/// Copies a local file into the controller (the scanner correction table).
int mcc_file_download(int card, const char* path, int a, int b);
/// Stores a controller file at the path: kind 5 "lastcnc.txt", 6 "dbglog.txt",
/// 7 "lastcmd.txt", 1 "upload.cfg".
int mcc_file_upload(int card, const char* path, int kind, int a, int b);
int mcc_do_cpwm(int card, int channel, int frequency, int duty);
/// Loads a correction file for scan head 1 or 2; negative on failure.
int mcc_gm_load_corfile(int card, const char* path, int head, int a, int b);

}  // extern "C"

#include <string>

namespace platform::varnel {

/// Run-time loading by name, as the program binds the library ("Varnel.dll").
/// Answers null when the library is not there.
void* OpenLibrary(const char* name);
/// The address of an entry point by name, null when missing.
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);

/// The product version the library file carries (on Windows its version resource);
/// empty for a file without version information.
std::string ProductVersion();

/// Test hooks: make the library missing, or hide one entry point.
void SimulateMissingLibrary(bool missing);
void HideEntryPoint(const char* name);  // null or "" shows every entry point again
/// A library file that carries no version information.
void SimulateNoVersionInformation(bool none);

}  // namespace platform::varnel
