// SPDX-License-Identifier: BSD-2-Clause
// A built 64-bit ELF file read whole: its sections by name and the symbols
// of one symbol table, for tests that inspect what the library contains and
// exports.
#ifndef AACLC_TEST_ELF_FILE_H
#define AACLC_TEST_ELF_FILE_H

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class ElfFile {
 public:
  explicit ElfFile(const char *path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in),
                  std::istreambuf_iterator<char>());
    if (bytes_.size() < sizeof(Elf64_Ehdr)) return;
    Elf64_Ehdr eh;
    std::memcpy(&eh, bytes_.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shoff + size_t{eh.e_shnum} * sizeof(Elf64_Shdr) > bytes_.size() ||
        eh.e_shstrndx >= eh.e_shnum) {
      return;
    }
    sections_.resize(eh.e_shnum);
    std::memcpy(sections_.data(), bytes_.data() + eh.e_shoff,
                sections_.size() * sizeof(Elf64_Shdr));
    names_ = eh.e_shstrndx;
  }

  // False for a missing, truncated or non-ELF64 file.
  bool valid() const { return !sections_.empty(); }
  const std::vector<Elf64_Shdr> &sections() const { return sections_; }

  std::string section_name(const Elf64_Shdr &s) const {
    return std::string(bytes_.data() + sections_[names_].sh_offset + s.sh_name);
  }

  // The first section of a type (SHT_SYMTAB, SHT_DYNSYM), or null.
  const Elf64_Shdr *find(uint32_t type) const {
    for (const Elf64_Shdr &s : sections_) {
      if (s.sh_type == type) return &s;
    }
    return nullptr;
  }

  struct Symbol {
    std::string name;
    Elf64_Sym sym;
  };

  // Every entry of a symbol table, named through its linked string table.
  std::vector<Symbol> symbols(const Elf64_Shdr &table) const {
    std::vector<Symbol> out;
    if (table.sh_link >= sections_.size()) return out;
    const Elf64_Shdr &strings = sections_[table.sh_link];
    const size_t count = table.sh_size / sizeof(Elf64_Sym);
    for (size_t i = 0; i < count; ++i) {
      Symbol s;
      std::memcpy(&s.sym, bytes_.data() + table.sh_offset + i * sizeof s.sym,
                  sizeof s.sym);
      s.name = std::string(bytes_.data() + strings.sh_offset + s.sym.st_name);
      out.push_back(s);
    }
    return out;
  }

 private:
  std::vector<char> bytes_;
  std::vector<Elf64_Shdr> sections_;
  size_t names_ = 0;
};

#endif  // AACLC_TEST_ELF_FILE_H
