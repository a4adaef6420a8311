#pragma once
// Run-time binding of the maker's controller library "Varnel.dll": its 24 entry points
// taken by name. Loaded once by the primary controller (number 1), freed by it.

struct VarnelApi {
    int (*mcc_config)(int, int, int, const char*) = nullptr;
    int (*mcc_open)(int) = nullptr;
    int (*mcc_close)(int) = nullptr;
    int (*mcc_get_response)(int, const char*, char*, int) = nullptr;
    int (*mcc_send_line)(int, const char*) = nullptr;
    void* mcc_data_download = nullptr;
    void* mcc_data_upload = nullptr;
    void* mcc_get_version = nullptr;
    void* mcc_buffer_open = nullptr;
    void* mcc_buffer_close = nullptr;
    void* mcc_buffer_getcmdcnt = nullptr;
    int (*mcc_gpin_read)(int, int, int*) = nullptr;
    int (*mcc_gpout_read)(int, int, int*) = nullptr;
    int (*mcc_gpout_write)(int, int, unsigned short) = nullptr;
    int (*mcc_l32exin_read)(int, int, int*) = nullptr;
    int (*mcc_l32exout_read)(int, int, int*) = nullptr;
    int (*mcc_l32exout_write)(int, int, int) = nullptr;
    int (*mcc_h24exin_read)(int, int, int*) = nullptr;
    void* mcc_h24exout_read = nullptr;
    int (*mcc_h24exout_write)(int, int, int) = nullptr;
    int (*mcc_file_download)(int, const char*, int, int) = nullptr;
    int (*mcc_file_upload)(int, const char*, int, int, int) = nullptr;
    void* mcc_do_cpwm = nullptr;
    int (*mcc_gm_load_corfile)(int, const char*, int, int, int) = nullptr;
};

/// The bound entry points; all null until LoadVarnelDll succeeded.
const VarnelApi& Varnel();
bool IsVarnelLoaded();
/// -2 when already loaded, -1 when the library or an entry point is missing (the
/// library missing also shows "Load Varnel.dll failed:ErrCode=[%d]!"), 0 on success.
int LoadVarnelDll();
void FreeVarnelDll();
