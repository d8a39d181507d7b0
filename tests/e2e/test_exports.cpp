// The shared library as the plug-ins see it: loadable by file name, and
// exporting nothing but names of its 29-function interface.
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/loaded_library.h"
#include "vidproc.h"

namespace {

// The allowed export names; the count check in OnlyInterfaceNamesLeaveTheLibrary confirms the set
// holds 29 distinct names, so a duplicated or dropped entry here fails the test.
const std::set<std::string> kInterface = {
    "kxRez2XInit", "kxRez2XParam", "kxRez2XProc", "kxRez2XClearCache",
    "kxRezDI2XInit", "kxRezDI2XParam", "kxRezDI2XProc", "kxRezDI2XClearCache",
    "kxDeInterlaceInit", "kxDeInterlaceParam", "kxDeInterlaceProc", "kxDeInterlaceClearCache",
    "kxObjFree", "kxObjIsValid", "kxObjGetId", "kxSetupLib", "setDebugTrace",
    "ekAYCbCr2ARGB", "ekARGB2AYCbCr", "ekAYCbCrEdge", "ekEdgeC1",
    "kxSRFilt_NFrames_YC", "kxSR2X_NFrames_8uRGB_Y", "kxDIF5_8uARGB_Y",
    "mrwldnRGB_1s", "mrwldn4scale_ARGBJointly", "kxsndn_8uRGBFn", "kxsndn_RGBFn", "kxDeJpeg"};

using vptest::libraryPath;

// Defined global and weak symbols of an ELF64 shared object's dynamic table.
std::vector<std::string> exportedSymbols(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A missing or unreadable file yields no bytes, so the size check below returns an empty list.
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  // The section header table sits at the byte offset e_shoff and holds e_shnum entries.
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM) continue;
    // The dynsym section's sh_link is the index of its string table, and each st_name is a byte
    // offset into that table.
    const char* strtab = bytes.data() + sh[sh[i].sh_link].sh_offset;
    const auto* syms = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sh[i].sh_offset);
    // For example, 0x180 bytes of 24-byte Elf64_Sym entries gives 16 symbols.
    const size_t n = sh[i].sh_size / sizeof(Elf64_Sym);
    for (size_t k = 0; k < n; ++k) {
      const int bind = ELF64_ST_BIND(syms[k].st_info);
      // Undefined entries (symbols the library imports) and local bindings are skipped.
      if (syms[k].st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      names.emplace_back(strtab + syms[k].st_name);
    }
  }
  return names;
}

TEST(Exports, LibraryLoadsByFileName) {
  vptest::LoadedLibrary lib;
  // If the load fails, the loader's error text is printed with the failure.
  EXPECT_TRUE(lib.loaded()) << lib.error();
}

TEST(Exports, OnlyInterfaceNamesLeaveTheLibrary) {
  const auto names = exportedSymbols(libraryPath());
  for (const auto& n : names) {
    if (n == "VIDPROC_2.3") continue;  // the version node itself
    // Any defined name outside kInterface fails and is named in the message.
    EXPECT_TRUE(kInterface.count(n)) << "unexpected export " << n;
  }
  EXPECT_EQ(kInterface.size(), 29u);
}

}  // namespace
