// Checks the shared library from the outside: it loads, exports gxGetErrorCode and
// keeps the internals of its static libraries hidden.
#include "engine/api/vextral64.h"

#include <dlfcn.h>
#include <elf.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Names of the defined global symbols in the dynamic symbol table of an ELF64 file.
std::vector<std::string> ExportedNames(const char* path) {
  // One read: the sanitizer build's library is large, and a character iterator over it
  // costs seconds.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<char> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) bytes.clear();
  std::vector<std::string> names;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr& strtab = sh[sh[i].sh_link];
    const auto* syms = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sh[i].sh_offset);
    size_t count = sh[i].sh_size / sizeof(Elf64_Sym);
    for (size_t k = 0; k < count; ++k) {
      if (syms[k].st_shndx == SHN_UNDEF) continue;
      int bind = ELF64_ST_BIND(syms[k].st_info);
      if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
      names.emplace_back(bytes.data() + strtab.sh_offset + syms[k].st_name);
    }
  }
  return names;
}

}  // namespace

TEST(EngineLibrary, ExportsOnlyGxFunctions) {
  auto names = ExportedNames(VEXTRAL64_PATH);
  ASSERT_FALSE(names.empty());
  bool sawErrorCode = false;
  for (const auto& name : names) {
    if (name == "gxGetErrorCode") sawErrorCode = true;
    // The sanitizer runtime's own interceptors are not ours to hide.
    if (name.rfind("__asan", 0) == 0 || name.rfind("__ubsan", 0) == 0 || name.rfind("__sanitizer", 0) == 0) continue;
    EXPECT_EQ(name.rfind("gx", 0), 0u) << "exported symbol outside the interface: " << name;
  }
  EXPECT_TRUE(sawErrorCode);
}

TEST(EngineLibrary, LoadsAndAnswersThroughItsInterface) {
  void* lib = dlopen(VEXTRAL64_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto fn = reinterpret_cast<int (*)()>(dlsym(lib, "gxGetErrorCode"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 0);
  EXPECT_EQ(gxGetErrorCode(), 0);
  dlclose(lib);
}

// Names of the functions the public header declares: the identifier in front of
// the first parenthesis after each GX_API.
std::vector<std::string> DeclaredNames(const std::string& header) {
  std::vector<std::string> names;
  for (std::size_t at = header.find("GX_API"); at != std::string::npos; at = header.find("GX_API", at + 6)) {
    const std::size_t paren = header.find('(', at);
    if (paren == std::string::npos) break;
    std::size_t end = paren;
    while (end > at && header[end - 1] == ' ') --end;
    std::size_t begin = end;
    while (begin > at && (std::isalnum(static_cast<unsigned char>(header[begin - 1])) || header[begin - 1] == '_'))
      --begin;
    const std::string name = header.substr(begin, end - begin);
    if (name.rfind("gx", 0) == 0) names.push_back(name);
  }
  return names;
}

// Every function the public header declares is exported by the library, so a
// host built against the header always links.
TEST(EngineLibrary, ExportsEveryDeclaredFunction) {
  std::ifstream in(VEXTRAL64_HEADER);
  ASSERT_TRUE(in) << VEXTRAL64_HEADER;
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<std::string> names = DeclaredNames(text.str());
  EXPECT_GT(names.size(), 100u);
  void* lib = dlopen(VEXTRAL64_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const std::string& name : names)
    EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name << " is declared but not exported";
  dlclose(lib);
}
