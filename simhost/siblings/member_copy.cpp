// The member copy module: copies a member of any type to another library or name.
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"

namespace sim {

namespace {

constexpr int32_t kCopyWhat = 19, kCopyHow = 2;

Status CopyMember(const MemberRequest* source, const MemberRequest* target, int32_t what, int32_t how) {
  if (what != kCopyWhat || how != kCopyHow) return StatusNotSupported;
  return CopyMemberRequest(source, target);
}

}  // namespace

void standins::InstallZOLZCPY(Sim& sim) {
  namespace sib = host::sib;
  SiblingModule m = NewSibling<sib::module::ZOLZCPY>();
  BindSiblingRoutine<sib::ZOLZCPYCopyMember>(m, &CopyMember);
  sim.AddSibling(std::move(m));
}

}  // namespace sim
