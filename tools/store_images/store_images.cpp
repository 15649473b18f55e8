// Writes the C++ source of the stores that the embedded seeds fill (the registry and the
// catalogs), and of a catalog made without a seed, made by the host's own code, so that
// no session makes them again:
//
//   zol_store_images OUT.cpp
//
// The file is rewritten only when what it holds changes.  A seed that cannot be made
// into a store stops the build: the embedded data is the build's own.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simhost/core/data.h"
#include "simhost/core/sim.h"
#include "simhost/library/catalog_store.h"
#include "simhost/library/libraries.h"
#include "simhost/registry/registry_file.h"

namespace {

struct Made {
  std::string name, image;
  std::vector<sim::RegistryFileError> warnings;
};

// A C++ string literal of any bytes; octal escapes of three digits, so that no digit
// that follows is read into one.
std::string Literal(std::string_view text) {
  std::string out = "\"";
  size_t column = 0;
  for (unsigned char c : text) {
    if (column > 100) {
      out += "\"\n    \"";
      column = 0;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    }
    column = out.size() - out.rfind('\n');
  }
  return out + "\"";
}

std::string Source(const std::vector<Made>& stores) {
  std::ostringstream out;
  out << "// Made by zol_store_images from the embedded seeds; do not edit.\n"
         "#include \"simhost/core/data.h\"\n\nnamespace sim {\nnamespace {\n\n";
  for (size_t i = 0; i < stores.size(); ++i) {
    out << "constexpr char kImage" << i << "[] =\n    " << Literal(stores[i].image) << ";\n";
    if (stores[i].warnings.empty()) continue;
    out << "constexpr EmbeddedSeedWarning kWarnings" << i << "[] = {\n";
    for (const sim::RegistryFileError& w : stores[i].warnings)
      out << "    {" << w.line << ", " << Literal(w.message) << "},\n";
    out << "};\n";
  }
  out << "\nstruct Named {\n  std::string_view name;\n  EmbeddedStore store;\n};\nconst Named kStores[] = {\n";
  for (size_t i = 0; i < stores.size(); ++i) {
    out << "    {" << Literal(stores[i].name) << ", {{kImage" << i << ", " << stores[i].image.size() << "}, ";
    if (stores[i].warnings.empty()) out << "{}";
    else out << "kWarnings" << i;
    out << "}},\n";
  }
  out << "};\n\n}  // namespace\n\nconst EmbeddedStore* EmbeddedStoreOf(std::string_view name) {\n"
         "  for (const Named& s : kStores)\n    if (s.name == name) return &s.store;\n  return nullptr;\n}\n\n"
         "}  // namespace sim\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zol_store_images OUT.cpp\n", stderr);
    return 2;
  }
  std::vector<Made> stores;
  sim::Sim host(sim::SimOptions{});
  std::string problem;
  Made& registry = stores.emplace_back(Made{"registry.zolxreg", {}, {}});
  if (!sim::MakeRegistryImage(host, sim::EmbeddedDataFile(registry.name), &registry.image, &registry.warnings,
                              &problem)) {
    std::fprintf(stderr, "zol_store_images: the embedded %s: %s\n", registry.name.c_str(), problem.c_str());
    return 1;
  }
  for (const std::string& name : sim::EmbeddedDataFiles()) {
    const size_t dot = name.rfind('.');
    if (!name.starts_with("libraries/") || dot == std::string::npos ||
        sim::MemberTypeOfExtension(name.substr(dot + 1)) != "CATALOG")
      continue;
    Made& catalog = stores.emplace_back(Made{name, {}, {}});
    catalog.image = sim::CatalogStore::SeedImage(sim::EmbeddedDataFile(name), sim::CatalogStore::kUndated, &problem);
    if (catalog.image.empty()) {
      std::fprintf(stderr, "zol_store_images: the embedded catalog %s: %s\n", name.c_str(), problem.c_str());
      return 1;
    }
  }
  Made& empty = stores.emplace_back(Made{sim::kEmptyCatalogImage, sim::CatalogStore::MakeEmptyImage(&problem), {}});
  if (empty.image.empty()) {
    std::fprintf(stderr, "zol_store_images: a catalog without a seed: %s\n", problem.c_str());
    return 1;
  }
  const std::string source = Source(stores);
  std::string before;
  if (std::ifstream in(argv[1], std::ios::binary); in) before.assign(std::istreambuf_iterator<char>(in), {});
  if (before == source) return 0;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << source;
  out.close();
  if (!out) {
    std::fprintf(stderr, "zol_store_images: %s cannot be written\n", argv[1]);
    return 1;
  }
  return 0;
}
