// Checks Qor_DXF.so from the outside, as the engine's plug-in host meets it: the marker
// text sits in its own ELF section, readable without loading the library, and the
// library loads with every symbol resolved while exporting nothing of its reader, and
// its import tells the host what the load will drop.
#include <dlfcn.h>
#include <elf.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/vextral64.h"

namespace {

std::vector<char> FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Contents of a named section of an ELF64 file; empty when there is none.
std::string Section(const std::vector<char>& bytes, const std::string& name) {
  if (bytes.size() < sizeof(Elf64_Ehdr)) return {};
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + eh->e_shoff);
  const Elf64_Shdr& names = sh[eh->e_shstrndx];
  for (int i = 0; i < eh->e_shnum; ++i)
    if (name == bytes.data() + names.sh_offset + sh[i].sh_name)
      return std::string(bytes.data() + sh[i].sh_offset, sh[i].sh_size);
  return {};
}

// Defined global symbols of the dynamic symbol table.
std::vector<std::string> Exported(const std::vector<char>& bytes) {
  std::vector<std::string> out;
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr& strtab = sh[sh[i].sh_link];
    const auto* syms = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sh[i].sh_offset);
    for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); ++k) {
      const int bind = ELF64_ST_BIND(syms[k].st_info);
      if (syms[k].st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK))
        out.emplace_back(bytes.data() + strtab.sh_offset + syms[k].st_name);
    }
  }
  return out;
}

TEST(DxfPluginModule, CarriesItsMarkerInItsOwnSection) {
  const std::vector<char> bytes = FileBytes(QOR_DXF_PATH);
  ASSERT_GT(bytes.size(), sizeof(Elf64_Ehdr));
  // The marker, its terminator, then the file version, the maker and the legal notice
  // the host shows, each NUL-terminated.
  const char kSection[] = "TESSIK_PLUGIN\0" "3.0.1.165\0" "CompanyName\0" "Qorvant\0"
                          "LegalCopyright\0" "Copyright (C) 2025 Qorvant. All rights reserved.";
  EXPECT_EQ(Section(bytes, ".gxplugin"), std::string(kSection, sizeof kSection));
}

TEST(DxfPluginModule, ExportsNothingOfItsReader) {
  for (const std::string& name : Exported(FileBytes(QOR_DXF_PATH))) {
    if (name.rfind("__asan", 0) == 0 || name.rfind("__ubsan", 0) == 0 || name.rfind("__sanitizer", 0) == 0) continue;
    EXPECT_TRUE(name == "gxPluginMarker" || name.rfind("GxPlug_", 0) == 0) << "exported: " << name;
  }
}

TEST(DxfPluginModule, LoadsWithEverySymbolResolved) {
  void* lib = dlopen(QOR_DXF_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  // The marker is for the host's file check only; it is not a symbol to look up.
  EXPECT_EQ(dlsym(lib, "gxPluginMarker"), nullptr);
  EXPECT_EQ(dlclose(lib), 0);
}

// What the host receives from an import: success, and in its message buffer how many
// block references the load will drop as empty and why.
TEST(DxfPluginModule, AnImportReportsTheReferencesItLeavesEmpty) {
  const auto config = std::filesystem::temp_directory_path() / ("dxf-module-" + std::to_string(::getpid()));
  std::filesystem::create_directories(config);
  ASSERT_EQ(gxPropPutStr(nullptr, 17, config.u16string().c_str()), 1);
  ASSERT_EQ(gxInitialize(), 1);
  void* lib = dlopen(QOR_DXF_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  const auto import = reinterpret_cast<GXPLUG_IMPORT>(dlsym(lib, "GxPlug_Import"));
  ASSERT_NE(import, nullptr);
  GXHANDLE drawing = gxCreateDrawing();
  const std::u16string path = (std::filesystem::path(CV_TESTDATA) / "dxf" / "ezdxf_r2018_mtext.dxf").u16string();
  char16_t message[320] = {};
  EXPECT_EQ(import(0, drawing, path.c_str(), nullptr, message), 1);
  const std::u16string text(message);
  // Blocks of attribute definitions come in with their values; only the leader's block is empty.
  EXPECT_EQ(text.rfind(u"1 block reference dropped: its block holds only leaders", 0), 0u)
      << std::string(text.begin(), text.end());
  // A file without such references leaves the buffer empty.
  const std::u16string plain = (std::filesystem::path(CV_TESTDATA) / "dxf" / "ezdxf_r2000.dxf").u16string();
  char16_t none[320] = {};
  EXPECT_EQ(import(0, drawing, plain.c_str(), nullptr, none), 1);
  EXPECT_EQ(none[0], 0);
  gxDeleteDrawing(drawing);
  EXPECT_EQ(dlclose(lib), 0);
  gxUninitialize(0);
  std::filesystem::remove_all(config);
}

}  // namespace
