#pragma once
// The base of every parameter-file class: one object owns one file in the program
// directory and knows how to load it, default it and save it.

#include <filesystem>
#include <string_view>

class CParaInfo {
public:
    virtual ~CParaInfo() = default;
    CParaInfo(const CParaInfo&) = delete;
    CParaInfo& operator=(const CParaInfo&) = delete;

    /// Reads the file into the members; 1 = loaded, 0 = failed.
    virtual int Load() = 0;
    /// Puts the class's default values into its members.
    virtual void SetDefaults() = 0;
    /// Writes the members to the file; 1 = written, 0 = failed.
    virtual int Save() = 0;

    /// The full path of the file, fixed at construction.
    const std::filesystem::path& Path() const { return path_; }

protected:
    /// dir empty: the program directory.
    CParaInfo(const std::filesystem::path& dir, std::string_view fileName);

private:
    std::filesystem::path path_;
};

/// dir / fileName, or the program directory's file when dir is empty.
std::filesystem::path ParaFilePath(const std::filesystem::path& dir, std::string_view fileName);
