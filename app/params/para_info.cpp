/*
 * Works out the full path of a parameter file from a folder and a file name, once per object.
 */
#include "app/params/para_info.h"

#include "platform/core/paths.h"

std::filesystem::path ParaFilePath(const std::filesystem::path& dir, std::string_view fileName)
{
    if (dir.empty()) return platform::ProgramFile(fileName);
    return dir / std::filesystem::path(std::string(fileName));
}

CParaInfo::CParaInfo(const std::filesystem::path& dir, std::string_view fileName)
    : path_(ParaFilePath(dir, fileName))
{
}
