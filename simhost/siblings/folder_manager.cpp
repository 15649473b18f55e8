#include "simhost/commands/commands.h"
#include "simhost/siblings/siblings.h"

namespace sim {

namespace {

Status HandleCommand(HostFrame*) {
  Sim& s = Sim::Current();
  const CommandRecord* token = s.area<Commands>().Current();
  if (!token || !token->text) return 1;
  const std::string word(token->text, static_cast<size_t>(std::max(token->length, 0)));
  for (const std::string& w : s.area<FolderManager>().words)
    if (SameIgnoringCase(w, word)) {
      s.Record("sibling", "ZOLFM took " + word);
      return 0;
    }
  return 1;
}

}  // namespace

void InstallFolderManager(Sim& sim, std::vector<std::string> words) {
  namespace sib = host::sib;
  SiblingModule m = NewSibling<sib::module::ZOLFM>();
  BindSiblingRoutine<sib::ZOLFMHandleCommand>(m, &HandleCommand);
  sim.area<FolderManager>().words = std::move(words);
  sim.AddSibling(std::move(m));
}

}  // namespace sim
