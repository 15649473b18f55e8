/*
 * Answers the print module's two routines by noting each call's routine number and argument
 * pointer, recording it in the Sim and returning the answer set in PrintModule.
 */
#include "simhost/siblings/siblings.h"

namespace sim {

namespace {

// One function per Tag, since the argument alone does not tell which routine was called.
template <class Tag>
Status Record(void* argument) {
  PrintModule& p = Sim::Current().area<PrintModule>();
  p.calls.push_back(PrintModule::Call{Tag::routine, argument});
  Sim::Current().Record("sibling", std::string(Tag::Module::name8.data(), 8) + " routine " +
                                       std::to_string(Tag::routine));
  return p.answer;
}

}  // namespace

void standins::InstallZOLZPRNT(Sim& sim) {
  namespace sib = host::sib;
  SiblingModule m = NewSibling<sib::module::ZOLZPRNT>();
  BindSiblingRoutine<sib::ZOLZPRNTEntryForSlot79>(m, &Record<sib::ZOLZPRNTEntryForSlot79>);
  BindSiblingRoutine<sib::ZOLZPRNTEntryForSlot80>(m, &Record<sib::ZOLZPRNTEntryForSlot80>);
  sim.area<PrintModule>();
  sim.AddSibling(std::move(m));
}

}  // namespace sim
