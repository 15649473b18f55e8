// zolhost: loads the module into the simulated host and runs a session script.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/image.h"
#include "simhost/core/sim.h"

namespace {

const char kUsage[] =
    "usage: zolhost [--data DIR] [--script FILE] [--module FILE]\n"
    "  Loads the module into the simulated host, initialises it and runs the session\n"
    "  script (standard input when no script is given).\n"
    "  --data DIR     host data folder (default: the embedded default data)\n"
    "  --script FILE  session script to run\n"
    "  --module FILE  module to load (default: libzolzu2.so beside zolhost)\n"
    "script steps:\n"
    "  info           print the image information block\n"
    "  version        print the version record that tkvercn1 hands out\n"
    "  term           terminate the module (routine 0)\n"
    "  # ...          a comment\n";

std::string Printable(const char* p, size_t n) {
  std::string s;
  for (size_t i = 0; i < n && p[i]; ++i) s += p[i];
  return s;
}

void PrintImage(const ImageInformationBlock* b) {
  std::printf("image: tag \"%s\" marker 0x%08X level %s\n", b->tag, b->marker, b->level);
  std::printf("image: product %s release \"%s\" built %s\n", Printable(b->productVersion, 6).c_str(),
              Printable(b->release, 18).c_str(), Printable(b->buildDate, 12).c_str());
  std::printf("image: notice \"%s\"\n", b->notice);
  auto* list = static_cast<const ModuleDescriptor* const*>(b->descriptorList);
  for (; *list; ++list)
    std::printf("image: descriptor \"%.8s\" words %u %u %u %u\n", (*list)->name, (*list)->word4, (*list)->word32,
                (*list)->word36, (*list)->word44);
}

void PrintVersion(const VersionRecord& v) {
  std::printf("version: release \"%s\" build base %s tag %s component %s\n", v.release, v.buildBase, v.shortTag,
              v.component);
  std::printf("version: long tag %s platform %s built %s (%u)\n", v.longTag, v.platform, v.buildTimeText,
              v.buildTime);
  std::printf("version: %s %s %s\n", v.versionWord, v.separator, v.hotfix);
}

std::string DefaultModulePath(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path dir = ec ? std::filesystem::path(argv0).parent_path() : self.parent_path();
  for (auto candidate : {dir / "libzolzu2.so", dir / ".." / ".." / "libzolzu2.so"})
    if (std::filesystem::exists(candidate)) return candidate.string();
  return (dir / "libzolzu2.so").string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir, scriptPath, modulePath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zolhost: %s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      into = argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--data") {
      value(dataDir);
    } else if (a == "--script") {
      value(scriptPath);
    } else if (a == "--module") {
      value(modulePath);
    } else {
      std::fprintf(stderr, "zolhost: unknown argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (!dataDir.empty() && !std::filesystem::is_directory(dataDir)) {
    std::fprintf(stderr, "zolhost: data folder %s does not exist\n", dataDir.c_str());
    return 2;
  }
  std::ifstream scriptFile;
  if (!scriptPath.empty()) {
    scriptFile.open(scriptPath);
    if (!scriptFile) {
      std::fprintf(stderr, "zolhost: cannot read script %s\n", scriptPath.c_str());
      return 2;
    }
  }
  if (modulePath.empty()) modulePath = DefaultModulePath(argv[0]);

  void* lib = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "zolhost: cannot load module %s: %s\n", modulePath.c_str(), dlerror());
    return 3;
  }
  auto mcnMain = reinterpret_cast<McnMainEntry>(dlsym(lib, "mcn_main"));
  auto version = reinterpret_cast<VersionEntry>(dlsym(lib, "tkvercn1"));
  if (!mcnMain || !version) {
    std::fprintf(stderr, "zolhost: %s does not export mcn_main and tkvercn1\n", modulePath.c_str());
    return 3;
  }

  int rc = 0;
  {
    sim::Sim host(sim::SimOptions{dataDir});
    host.EchoTranscript([](const sim::TranscriptLine& l) { std::printf("[%s] %s\n", l.kind.c_str(), l.text.c_str()); });
    const ImageInformationBlock* image = mcnMain(host.Context(), host.HostModuleHandle());
    auto* descriptor = *static_cast<const ModuleDescriptor* const*>(image->descriptorList);
    Status init = descriptor->init();
    std::printf("init: status %d\n", init);
    if (init != 0) {
      dlclose(lib);
      return 4;
    }
    bool terminated = false;
    std::istream& in = scriptPath.empty() ? std::cin : scriptFile;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
      ++lineNo;
      std::istringstream words(line);
      std::string step;
      if (!(words >> step) || step[0] == '#') continue;
      if (step == "info") {
        PrintImage(image);
      } else if (step == "version") {
        VersionRecord v{};
        version(&v);
        PrintVersion(v);
      } else if (step == "term") {
        auto term = reinterpret_cast<Status (*)()>(host.Context()->modules[ModuleSlotIndex(ModuleNumber)].routines[0]);
        std::printf("term: status %d\n", term());
        terminated = true;
      } else {
        std::fprintf(stderr, "zolhost: %s:%d: unknown step \"%s\"\n",
                     scriptPath.empty() ? "<stdin>" : scriptPath.c_str(), lineNo, step.c_str());
        rc = 5;
        break;
      }
      std::fflush(stdout);
    }
    if (!terminated && rc == 0) {
      auto term = reinterpret_cast<Status (*)()>(host.Context()->modules[ModuleSlotIndex(ModuleNumber)].routines[0]);
      term();
    }
  }
  dlclose(lib);
  return rc;
}
