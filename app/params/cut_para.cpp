/*
 * Holds the cut parameter table in memory and converts it to and from the fixed binary layout of
 * its file. Load cuts the bytes into records with TCutParaInfo::Read, and Save joins them with
 * Write, which must keep the same field order. One mutex guards the record list, and readers get
 * copies, so no reference into the list leaves the class.
 */
#include "app/params/cut_para.h"

#include <algorithm>

#include "app/params/byte_codec.h"
#include "app/params/ini_keys.h"
#include "app/params/para_file.h"
#include "app/shell/core/logger.h"
#include "platform/core/text.h"

std::string CutLayerBlock::Name() const
{
    const char* begin = reinterpret_cast<const char*>(Bytes.data()) + kNameOffset;
    const char* end = reinterpret_cast<const char*>(Bytes.data()) + kSize;
    // The search ends at the block's edge, so a name without a terminator yields at most 1128 - 72
    // = 1056 bytes.
    return params::FromFileText(std::string_view(begin, std::find(begin, end, '\0') - begin));
}

void CutLayerBlock::SetName(std::string_view utf8)
{
    // The limit is 1055 GBK bytes, one less than the space, so a zero always remains behind the
    // name.
    std::string gbk = params::ToFileText(params::CutToGbkBytes(std::string(utf8), kSize - kNameOffset - 1));
    // Clearing first removes the tail of a longer old name and supplies the terminator.
    std::fill(Bytes.begin() + kNameOffset, Bytes.end(), 0);
    std::copy(gbk.begin(), gbk.end(), Bytes.begin() + kNameOffset);
}

CutLayerBlock& TCutParaInfo::LayerBlock(int group, int layerId)
{
    // Layer 8 maps to slot 0 and 19 to slot 11; layer 25 also gives slot 11. The group is not
    // clamped: outside 0 to 11, at() throws std::out_of_range.
    return Groups.at(group).Layers[std::clamp(layerId, 8, 19) - 8];
}

const CutLayerBlock& TCutParaInfo::LayerBlock(int group, int layerId) const
{
    return Groups.at(group).Layers[std::clamp(layerId, 8, 19) - 8];
}

TCutParaInfo TCutParaInfo::Read(std::string_view bytes)
{
    TCutParaInfo record;
    // The caller passes all the remaining file data, so the view is cut to one record.
    params::ByteReader in(bytes.substr(0, kSize));
    in.Bytes(record.Head.data(), record.Head.size());
    for (CutGroup& group : record.Groups) {
        group.InUse = in.Int32();
        group.Reserved = in.Int32();
        for (CutLayerBlock& layer : group.Layers) in.Bytes(layer.Bytes.data(), layer.Bytes.size());
    }
    return record;
}

void TCutParaInfo::Write(std::string& out) const
{
    params::ByteWriter w(out);
    w.Bytes(Head.data(), Head.size());
    for (const CutGroup& group : Groups) {
        w.Int32(group.InUse);
        w.Int32(group.Reserved);
        for (const CutLayerBlock& layer : group.Layers) w.Bytes(layer.Bytes.data(), layer.Bytes.size());
    }
}

int ParseIndexField(std::string_view bytes)
{
    std::string_view field = bytes.substr(0, 3);
    // A three-digit index has no zero byte; find then returns npos and the whole field is used.
    return platform::ParseIntPrefix(field.substr(0, field.find('\0')));
}

CCutPara::CCutPara(const std::filesystem::path& dir) : CParaInfo(dir, "TechPara.dat") {}

int CCutPara::Load()
{
    // Read-only access is enough: the file is only read here.
    auto bytes = params::ReadFileBytes(Path());
    return bytes ? LoadFromBytes(*bytes) : 0;
}

// Records already in the table stay, so call SetDefaults first to replace them.
int CCutPara::LoadFromBytes(std::string_view data)
{
    CurrentIndex = ParseIndexField(data);
    data.remove_prefix(std::min<size_t>(3, data.size()));
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes whole records only: 325,101 bytes are the index, two records and 10 bytes left over.
    for (; data.size() >= TCutParaInfo::kSize; data.remove_prefix(TCutParaInfo::kSize))
        records_.push_back(TCutParaInfo::Read(data));
    if (!data.empty())
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s: %zu bytes after the last whole record ignored",
                                          Path().c_str(), data.size());
    if (records_.empty()) return 0;
    // Only the lower end is corrected; an index beyond the last record stays, and GetCurrent then
    // returns false.
    if (CurrentIndex <= 0) CurrentIndex = 1;
    return 1;
}

void CCutPara::SetDefaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
}

int CCutPara::Save()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (CurrentIndex <= 0 && !records_.empty()) CurrentIndex = 1;
    std::string index = platform::FormatC("%d", CurrentIndex.Get());
    // 999 is the largest index that fits; 1000 is refused before the file is touched.
    if (index.size() > 3) {
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s: index %d does not fit its 3-byte field",
                                          Path().c_str(), CurrentIndex.Get());
        return 0;
    }
    std::string out = index;
    // Index 7 becomes the digit and two zero bytes, so the records start at byte 3.
    out.resize(3, '\0');
    out.reserve(3 + records_.size() * TCutParaInfo::kSize);
    for (const TCutParaInfo& record : records_) record.Write(out);
    return params::WriteFileAtomically(Path(), out) ? 1 : 0;
}

bool CCutPara::GetRecord(int index, TCutParaInfo& out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 1 || static_cast<size_t>(index) > records_.size()) return false;
    out = records_[index - 1];
    return true;
}

// Takes no lock itself, because GetRecord locks the same non-recursive mutex.
bool CCutPara::GetCurrent(TCutParaInfo& out) const { return GetRecord(CurrentIndex, out); }

size_t CCutPara::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
}

void CCutPara::AddRecord(const TCutParaInfo& record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(record);
}
