/*
 * Copies the fly-cutting parameters between the shared settings store and two editable value sets,
 * and decides who may unlock them. Construction asks the controller which tabs are allowed, then
 * fills both sets from the store; edits to them reach the store and its file through the Apply
 * methods. TryUnlock yields a result that UnlockMessage turns into text and a display time.
 * ToggleEnhancedFly stands apart from the apply step: it checks the controller's version, sends it
 * commands and updates store and page together.
 */
#include "app/executor/dialogs/fly_cut_rules.h"

#include <cstdlib>

#include "app/executor/executor_texts.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"

CFlyCutRules::CFlyCutRules(CParaStore& settings, XIMCC* mcc) : m_settings(settings), m_mcc(mcc) {
    char reply[128] = {};
    const bool read = mcc && mcc->Query(reply, sizeof reply, "VER");
    m_twoTabs = !read || std::string(reply).find("5-S]") != std::string::npos;
    // The reset must come before flyCutType is copied below, or the old type would stay selected
    // with only one tab present. It changes the store in memory only; nothing is saved here.
    if (!m_twoTabs) m_settings.DevicePara.Info.FlyCutType = 0;
    flyCutType = m_settings.DevicePara.Info.FlyCutType;
    LoadPage();
    LoadAdvance();
}

int CFlyCutRules::Language() const { return m_settings.Settings.Info.Language; }

// Tab 0 is the one-dimensional page; any other index gets the two-dimensional name.
std::string CFlyCutRules::TabName(int tab) const {
    const int l = Language();
    if (tab == 0) return res::SelectLangText(l, "一维飞行", "One fly", "一維飛行");
    return res::SelectLangText(l, "二维飞行", "2D fly", "二維飛行");
}

void CFlyCutRules::LoadPage() {
    const TFlyCutParaInfo& f = m_settings.FlyCutPara.Info;
    page.UseOnTheFly = f.UseOnTheFly;
    page.UseSpotMoveFly = f.UseSpotMoveFly;
    page.BlockMoveOrderXOrYPrior = f.BlockMoveOrderXOrYPrior;
    page.UseTurnCnt = f.UseTurnCnt;
    page.UseFlyCutCount = f.UseFlyCutCount;
    page.FlyCutCount = f.FlyCutCount;
    page.FlyCutCountToLayerPara = f.FlyCutCountToLayerPara;
    page.DynamicCutMode = f.DynamicCutMode;
    page.GalvoFollowTimeUs = f.GalvoFollowTimeUs;
    page.FlyDist = f.FlyDist;
    page.FlySegDrillTimeRestNew = f.FlySegDrillTimeRestNew;
    page.FlyProcVelMaxX = f.FlyProcVelMaxX;
    page.FlyProcVelMaxY = f.FlyProcVelMaxY;
    page.FlyJumpVelX = f.FlyJumpVelX;
    page.FlyJumpVelY = f.FlyJumpVelY;
}

void CFlyCutRules::LoadAdvance() {
    const TFlyCutParaInfo& f = m_settings.FlyCutPara.Info;
    // The values are matched by position to the fields of TFlyAdvanceValues. All eight are
    // doubles, so a changed order there or here would still compile and silently swap parameters.
    advance = {f.MainBowBandLen,     f.MinorBowBandLen,    f.FlyVelCompThreshold, f.FlyVelCompFactor,
               f.FlyAccVelAreaDistX, f.FlyDecVelAreaDistX, f.FlyAccVelAreaDistY,  f.FlyDecVelAreaDistY};
}

bool CFlyCutRules::ApplyPage(bool embedded) {
    TFlyCutParaInfo& f = m_settings.FlyCutPara.Info;
    // When embedded, ApplyContainer has already put the container's value into the store, and the
    // page's own copy must not overwrite it.
    if (!embedded) f.UseOnTheFly = page.UseOnTheFly;
    f.UseSpotMoveFly = page.UseSpotMoveFly;
    f.BlockMoveOrderXOrYPrior = page.BlockMoveOrderXOrYPrior;
    f.UseTurnCnt = page.UseTurnCnt;
    f.UseFlyCutCount = page.UseFlyCutCount;
    f.FlyCutCount = page.FlyCutCount;
    f.FlyCutCountToLayerPara = page.FlyCutCountToLayerPara;
    f.DynamicCutMode = page.DynamicCutMode;
    f.GalvoFollowTimeUs = page.GalvoFollowTimeUs;
    f.FlyDist = page.FlyDist;
    f.FlySegDrillTimeRestNew = page.FlySegDrillTimeRestNew;
    f.FlyProcVelMaxX = page.FlyProcVelMaxX;
    f.FlyProcVelMaxY = page.FlyProcVelMaxY;
    f.FlyJumpVelX = page.FlyJumpVelX;
    f.FlyJumpVelY = page.FlyJumpVelY;
    // The store was changed before this save, and nothing here puts the old values back when it
    // fails.
    return m_settings.FlyCutPara.Save() != 0;
}

bool CFlyCutRules::ApplyAdvance() {
    TFlyCutParaInfo& f = m_settings.FlyCutPara.Info;
    f.MainBowBandLen = advance.MainBowBandLen;
    f.MinorBowBandLen = advance.MinorBowBandLen;
    f.FlyVelCompThreshold = advance.FlyVelCompThreshold;
    f.FlyVelCompFactor = advance.FlyVelCompFactor;
    f.FlyAccVelAreaDistX = advance.FlyAccVelAreaDistX;
    f.FlyDecVelAreaDistX = advance.FlyDecVelAreaDistX;
    f.FlyAccVelAreaDistY = advance.FlyAccVelAreaDistY;
    f.FlyDecVelAreaDistY = advance.FlyDecVelAreaDistY;
    return m_settings.FlyCutPara.Save() != 0;
}

bool CFlyCutRules::ApplyContainer(int useOnTheFly) {
    // With a single tab the page's own UseOnTheFly counts: the argument is ignored and the device
    // parameters are not saved.
    if (!m_twoTabs) return ApplyPage(false);
    // Set before ApplyPage, because that call writes the file and would otherwise save the
    // previous value.
    m_settings.FlyCutPara.Info.UseOnTheFly = useOnTheFly;
    const bool page = ApplyPage(true);
    m_settings.DevicePara.Info.FlyCutType = flyCutType;
    // The device save stands on the left of the && so that it runs even when the page save failed;
    // the result is true only when both succeeded.
    return m_settings.DevicePara.Save() != 0 && page;
}

CFlyCutRules::Unlock CFlyCutRules::TryUnlock(const TUnlockServices& services, bool advancePage) const {
    // The right is checked before the prompt, so a user without it is not asked for a password. An
    // unset hasRight counts as having no right.
    if (advancePage && !(services.hasRight && services.hasRight(kAdvanceRight))) return Unlock::NoRight;
    // An unset prompt behaves like a cancelled one. An empty entry is different: it is still
    // compared with the password.
    const std::optional<std::string> entered = services.askPassword ? services.askPassword() : std::nullopt;
    if (!entered) return Unlock::Cancelled;
    return *entered == LoadPassword() ? Unlock::Unlocked : Unlock::WrongPassword;
}

// Writes timeoutMs on every path, so the pointer must not be null. Unlocked and Cancelled both
// give an empty text and 0.
std::string CFlyCutRules::UnlockMessage(Unlock result, int* timeoutMs) const {
    const int lang = Language();
    if (result == Unlock::WrongPassword) {
        *timeoutMs = 500;
        return SelectLangText(lang, "密码错误不能修改相关参数", "Password error, cannot modify related parameters",
                              "密碼錯誤不能修改相關引數");
    }
    if (result == Unlock::NoRight) {
        *timeoutMs = 1000;
        return SelectLangText(lang, "当前用户没有操作权限", "The current user has no operation permission",
                              "當前使用者沒有操作許可權");
    }
    *timeoutMs = 0;
    return {};
}

std::string CFlyCutRules::SavedMessage() const {
    return SelectLangText(Language(), "保存成功", "Save successfully!", "儲存成功");
}

bool CFlyCutRules::ToggleEnhancedFly(bool on, const TUnlockServices& services, std::string* message) {
    message->clear();
    char reply[128] = {};
    if (m_mcc) m_mcc->Query(reply, sizeof reply, "VER");
    const std::string text = reply;
    const size_t at = text.find("MCC:");
    // Takes the eight characters after the tag as a number. A missing tag, a failed query that
    // left the buffer empty, or no controller at all gives 0, which the next check rejects.
    const long date = at == std::string::npos ? 0 : std::strtol(text.substr(at + 4, 8).c_str(), nullptr, 10);
    // This applies to switching off as well as on. It also guarantees a controller for the Send
    // calls below, since a null m_mcc leaves the number at 0 and returns here.
    if (date <= 20231011) {
        *message = SelectLangText(Language(), "升级MCC到20231012以上版本",
                                  "Upgrade the MCC to a version of 20231012 or later", "升級MCC到20231012以上版本");
        page.EnhancedFly = 0;
        m_settings.FlyCutPara.m_bEnhancedFly = 0;
        return false;
    }
    // Only switching on needs the capable board; switching off skips this check. An unset callback
    // counts as not capable.
    if (on && !(services.boardCapable && services.boardCapable())) {
        *message = SelectLangText(Language(), "需要升级FPGA版本，此板卡", "An FPGA upgrade is needed on this board: ",
                                  "需要升級FPGA版本，此板卡") +
                   services.boardText;
        page.EnhancedFly = 0;
        m_settings.FlyCutPara.m_bEnhancedFly = 0;
        return false;
    }
    for (const char* line : {on ? "I10=500" : "I10=100", "save", "reset", "a"}) m_mcc->Send(line);
    page.EnhancedFly = on ? 1 : 0;
    m_settings.FlyCutPara.m_bEnhancedFly = page.EnhancedFly;
    return true;
}

std::string CFlyCutRules::SaveFailedMessage() const {
    return SelectLangText(Language(), "保存失败", "Save failed!", "儲存失敗");
}

std::string CFlyCutRules::LoadPassword() {
    // A setting with the program's default; never logged.
    return platform::profile::GetString(platform::ProgramDir() / "ProcessPanel.ini", "SETTINGS", "FlyParaPassword",
                                        kDefaultPassword);
}
