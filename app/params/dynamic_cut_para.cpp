/*
 * Turns the bytes of the cut list into records and hands out copies of the current one. Load finds
 * the bytes, copying the fallback file into place if needed, and LoadFromBytes splits them into an
 * index and fixed-size records. GetCurrent then picks a record by that index, under the same lock
 * that guards the filling.
 */
#include "app/params/dynamic_cut_para.h"

#include <system_error>

#include "app/params/byte_codec.h"
#include "app/params/cut_para.h"
#include "app/params/ini_keys.h"
#include "app/params/para_file.h"
#include "app/params/para_info.h"
#include "app/shell/core/logger.h"
#include "platform/core/file_replace.h"

TDynamicCutPara TDynamicCutPara::Read(std::string_view bytes)
{
    TDynamicCutPara r;
    // The fields are read in file order, since the reader only moves forward: 72 + 144 + 24 + 125
    // bytes end at 365, and the 3 padding bytes are left unread.
    params::ByteReader in(bytes.substr(0, kSize));
    for (auto* ints : {&r.Freq, &r.Duty, &r.Count})
        for (int32_t& v : *ints) v = in.Int32();
    for (auto* reals : {&r.Value1, &r.Value2, &r.Value3})
        for (double& v : *reals) v = in.Real();
    for (int32_t& v : r.Value4) v = in.Int32();
    r.Name = params::FromFileText(in.Text(kNameSize));
    return r;
}

void TDynamicCutPara::Write(std::string& out) const
{
    params::ByteWriter w(out);
    for (const auto* ints : {&Freq, &Duty, &Count})
        for (int32_t v : *ints) w.Int32(v);
    for (const auto* reals : {&Value1, &Value2, &Value3})
        for (double v : *reals) w.Real(v);
    for (int32_t v : Value4) w.Int32(v);
    // The name is cut to 124 bytes so that a terminating zero still fits in the 125-byte field.
    w.Text(params::ToFileText(params::CutToGbkBytes(Name, kNameSize - 1)), kNameSize);
    w.Zeros(3);
}

CDynamicCutParaList::CDynamicCutParaList(const std::filesystem::path& dir)
    : path_(ParaFilePath(dir, "DynaicCutPara.dat")), fallbackPath_(ParaFilePath(dir, "DynaicCutPara2.dat"))
{
}

int CDynamicCutParaList::Load()
{
    auto bytes = params::ReadFileBytes(path_);
    if (!bytes) {
        // The copy stays on disk, so the next start opens the main file directly.
        if (!platform::ReplaceFileByCopy(fallbackPath_, path_)) return 0;
        bytes = params::ReadFileBytes(path_);
        if (!bytes) return 0;
    }
    return LoadFromBytes(*bytes);
}

int CDynamicCutParaList::LoadFromBytes(std::string_view data)
{
    CurrentIndex = ParseIndexField(data);
    // The min keeps remove_prefix in range for data shorter than 3 bytes.
    data.remove_prefix(std::min<size_t>(3, data.size()));
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes whole records only: 749 bytes are 3 for the index, two records of 368, and 10 left
    // over for the warning below.
    for (; data.size() >= TDynamicCutPara::kSize; data.remove_prefix(TDynamicCutPara::kSize)) {
        TDynamicCutPara record = TDynamicCutPara::Read(data);
        if (record.Name.empty()) {
            // An unnamed record has always meant the file is not valid: nothing of it is used.
            records_.clear();
            // Emptying data also keeps the leftover warning quiet.
            data = {};
            break;
        }
        records_.push_back(std::move(record));
    }
    if (!data.empty())
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s: %zu bytes after the last whole record ignored",
                                          path_.c_str(), data.size());
    if (records_.empty()) return 0;
    // Only a low index is corrected; one beyond the last record stays, and GetCurrent then returns
    // false.
    if (CurrentIndex <= 0) CurrentIndex = 1;
    return 1;
}

bool CDynamicCutParaList::GetCurrent(TDynamicCutPara& out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Read once, so the range check and the access use the same index even if it is changed
    // meanwhile.
    int index = CurrentIndex;
    if (index < 1 || static_cast<size_t>(index) > records_.size()) return false;
    out = records_[index - 1];
    return true;
}

size_t CDynamicCutParaList::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
}
