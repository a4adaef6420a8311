/*
 * Opens Varnel.dll at run time and hands out its functions as one table of pointers. LoadVarnelDll
 * binds the names into a local table and publishes it only when every one was found, so callers of
 * Varnel never see a half-filled table. FreeVarnelDll closes the library and resets the table,
 * after which loading can start again. One mutex guards loading, freeing and the loaded test.
 */
#include "app/motion/varnel_binding.h"

#include <cerrno>
#include <mutex>

#include "app/devices/device_notice.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"
#include "platform/varnel/varnel.h"

namespace {

std::mutex g_mutex;
VarnelApi g_api;
void* g_library = nullptr;

template <class F>
bool Bind(F& slot, const char* name) {
    // Looks the name up in g_library, so the library must be open and the caller must hold the
    // mutex.
    slot = reinterpret_cast<F>(platform::varnel::FindSymbol(g_library, name));
    return slot != nullptr;
}

}  // namespace

// Returns the live table without locking: loading must have finished before it is used, and calls
// through it must be over before FreeVarnelDll.
const VarnelApi& Varnel() { return g_api; }

bool IsVarnelLoaded() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_library != nullptr;
}

int LoadVarnelDll() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // -2 means a library is already open, which includes one whose binding failed earlier;
    // FreeVarnelDll has to run before another attempt.
    if (g_library) return -2;
    g_library = platform::varnel::OpenLibrary("Varnel.dll");
    if (!g_library) {
        const int language = res::InterfaceLanguage();
        std::string text = platform::FormatC(
            res::SelectLangText(language, "加载Varnel.dll失败:ErrCode=[%d]!", "Load Varnel.dll failed:ErrCode=[%d]!",
                                "載入Varnel.dll失敗:ErrCode=[%d]!"),
            errno ? errno : 126);
        if (text.size() > 49) text.resize(49);
        ShowDeviceMessage(text, res::SelectLangText(language, "加载DLL错误", "LOAD DLL ERROR", "載入DLL錯誤"), 0,
                          EDeviceNoticeIcon::Warning);
        return -1;
    }
    VarnelApi api;
    // The && chain stops at the first missing name.
    const bool all = Bind(api.mcc_config, "mcc_config") && Bind(api.mcc_open, "mcc_open") &&
                     Bind(api.mcc_close, "mcc_close") && Bind(api.mcc_get_response, "mcc_get_response") &&
                     Bind(api.mcc_send_line, "mcc_send_line") && Bind(api.mcc_data_download, "mcc_data_download") &&
                     Bind(api.mcc_data_upload, "mcc_data_upload") && Bind(api.mcc_get_version, "mcc_get_version") &&
                     Bind(api.mcc_buffer_open, "mcc_buffer_open") && Bind(api.mcc_buffer_close, "mcc_buffer_close") &&
                     Bind(api.mcc_buffer_getcmdcnt, "mcc_buffer_getcmdcnt") &&
                     Bind(api.mcc_gpin_read, "mcc_gpin_read") && Bind(api.mcc_gpout_read, "mcc_gpout_read") &&
                     Bind(api.mcc_gpout_write, "mcc_gpout_write") && Bind(api.mcc_l32exin_read, "mcc_l32exin_read") &&
                     Bind(api.mcc_l32exout_read, "mcc_l32exout_read") &&
                     Bind(api.mcc_l32exout_write, "mcc_l32exout_write") &&
                     Bind(api.mcc_h24exin_read, "mcc_h24exin_read") &&
                     Bind(api.mcc_h24exout_read, "mcc_h24exout_read") &&
                     Bind(api.mcc_h24exout_write, "mcc_h24exout_write") &&
                     Bind(api.mcc_file_download, "mcc_file_download") &&
                     Bind(api.mcc_file_upload, "mcc_file_upload") && Bind(api.mcc_do_cpwm, "mcc_do_cpwm") &&
                     Bind(api.mcc_gm_load_corfile, "mcc_gm_load_corfile");
    if (!all) {
        // The library stays loaded, as it does when an entry point is missing; calls stay unbound.
        return -1;
    }
    g_api = api;
    return 0;
}

void FreeVarnelDll() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The null test makes a repeated call, or one without a prior load, do no more than reset the
    // table.
    if (g_library) platform::varnel::CloseLibrary(g_library);
    g_library = nullptr;
    g_api = VarnelApi{};
}
