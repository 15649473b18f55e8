/*
 * Delivers posted events to subscribed listeners: each listener has its own queue and takes from
 * it with Next, one post a call. A listener receives nothing until Interests has given it
 * something to match, and Post queues for those that match at that moment. Announce and AnnounceTo
 * compare the queue's length with a count kept in the listener, so that a waiting loop is told
 * once of each new batch. The free functions at the end pass the host's calls to the Bus of the
 * current simulation.
 */
#include "simhost/bus/bus.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace sim {

namespace {

Bus& B() { return Sim::Current().area<Bus>(); }

// A 64-bit number takes at most 20 characters with its sign, so the conversion cannot run out of
// room and its error code is not looked at.
void AppendNumber(std::string& to, long long n) {
  char digits[24];
  to.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// "post {16, 2, 2} of 64 bytes to 1 listener": one line for every post, so it is built
// without a format pass.
std::string PostLine(const InterestRecord& header, int64_t length, int taken) {
  std::string line;
  line.reserve(64);
  line += "post {";
  for (int i = 0; i < 3; ++i) {
    if (i) line += ", ";
    AppendNumber(line, header.word[i]);
  }
  line += "} of ";
  AppendNumber(line, length);
  line += " bytes to ";
  AppendNumber(line, taken);
  line += taken == 1 ? " listener" : " listeners";
  return line;
}

}  // namespace

// Compares addresses without reading through the handle, so a stale or foreign pointer is answered
// with null instead of being followed.
SimListener* Bus::Find(HostListener* listener) {
  for (auto& l : listeners_)
    if (reinterpret_cast<HostListener*>(l.get()) == listener && l->live) return l.get();
  return nullptr;
}

Status Bus::Subscribe(HostOwner* owner, void* session, HostListener** out, void* user) {
  if (!out) return StatusFailed;
  *out = nullptr;
  auto l = std::make_unique<SimListener>();
  l->owner = owner;
  l->session = session;
  l->user = user;
  *out = reinterpret_cast<HostListener*>(l.get());
  listeners_.push_back(std::move(l));
  return 0;
}

Status Bus::Interests(HostListener* listener, InterestRecord* const* interests, int32_t count) {
  SimListener* l = Find(listener);
  if (!l || count < 0 || (count > 0 && !interests)) {
    sim_.Fault("HostEventInterests of something that is not a live listener, or with a bad list");
    return StatusFailed;
  }
  // The new list replaces the old one. Null entries are skipped, and a count of 0 leaves a
  // listener that no post passes; posts queued earlier stay.
  l->interests.clear();
  for (int32_t i = 0; i < count; ++i)
    if (interests[i]) l->interests.push_back(*interests[i]);
  return 0;
}

Status Bus::Next(HostListener* listener, BusEvent* event, const InterestRecord** header, int64_t* a, int64_t* b) {
  SimListener* l = Find(listener);
  if (!l || !event || !header || !a || !b) {
    sim_.Fault("HostEventNext of something that is not a live listener");
    return StatusFailed;
  }
  if (l->pending.empty()) return StatusBusEmpty;
  // Moved into the listener before the queue drops it, because the pointers handed out below lead
  // into `current`. They hold until the next Next that finds a post, or until Unsubscribe; an
  // empty queue has returned above and leaves them as they were.
  l->current = std::move(l->pending.front());
  l->pending.pop_front();
  // Keeps the count in step with the shorter queue. With 3 posts queued and announced, taking one
  // leaves 2 of 2, and a new post makes 3 against 2, which is announced. Left at 3, the count
  // would hide that post.
  if (l->announced) --l->announced;
  const void* data = l->current.data.empty() ? nullptr : l->current.data.data();
  *event = BusEvent{l->current.serial, static_cast<uint32_t>(l->current.data.size()), data};
  *header = &l->current.header;
  *a = static_cast<int64_t>(reinterpret_cast<intptr_t>(data));
  *b = static_cast<int64_t>(l->current.data.size());
  return 0;
}

int Bus::Post(const InterestRecord& header, const void* data, int64_t length, const void* onlyFor) {
  BusPost post;
  // Counts posts that nobody takes as well, so a listener can see gaps between serials.
  post.serial = ++serial_;
  post.header = header;
  // With length 0 `data` is not read and may be null; Next then hands out a null pointer and a
  // size of 0.
  if (length > 0) post.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  int taken = 0;
  // Every taker but the last gets a copy; the last takes the post itself, so the one
  // window that usually listens costs no copy.
  SimListener* last = nullptr;
  for (auto& l : listeners_) {
    // `onlyFor` is compared with the listener's user pointer, and the interests must still pass.
    if (!l->live || (onlyFor && l->user != onlyFor)) continue;
    bool passes = std::any_of(l->interests.begin(), l->interests.end(), [&](const InterestRecord& i) {
      return InterestPasses(header, i.word);
    });
    if (!passes) continue;
    if (last) last->pending.push_back(post);
    last = l.get();
    ++taken;
  }
  if (last) last->pending.push_back(std::move(post));
  // A run of like posts (a delete's notices, one a file) formats its line once.
  const PostKey key{{header.word[0], header.word[1], header.word[2]}, length, taken};
  // The key holds everything PostLine prints, so equal keys mean equal text; anything added to the
  // line must be added to the key too. It is made from `header`, since `post` may have been moved
  // away by now.
  if (!(key == lastKey_) || lastLine_.empty()) {
    lastKey_ = key;
    lastLine_ = PostLine(header, length, taken);
  }
  sim_.Record("bus", lastLine_);
  return taken;
}

Status Bus::Unsubscribe(HostListener* listener) {
  SimListener* l = Find(listener);
  if (!l) {
    sim_.Fault("HostEventUnsubscribe of something that is not a live listener");
    return StatusFailed;
  }
  // From here Find passes this listener over, so a late Next or a second Unsubscribe is recorded
  // as a fault.
  l->live = false;
  l->pending.clear();
  l->current = BusPost{};
  Retire(listeners_, l, gone_);
  return 0;
}

bool Bus::Announce(const HostOwner* owner) {
  bool any = false;
  // Goes through all the owner's listeners without stopping at the first hit, so one true answer
  // covers everything they have queued.
  for (auto& l : listeners_) {
    if (!l->live || l->owner != owner || l->announced >= l->pending.size()) continue;
    l->announced = l->pending.size();
    any = true;
  }
  return any;
}

bool Bus::AnnounceTo(HostListener* listener) {
  SimListener* l = Find(listener);
  if (l == nullptr || !l->live || l->announced >= l->pending.size()) return false;
  l->announced = l->pending.size();
  return true;
}

int Bus::Live() const {
  return static_cast<int>(std::count_if(listeners_.begin(), listeners_.end(), [](auto& l) { return l->live; }));
}

void Bus::Account(std::vector<std::string>& problems) const {
  if (int n = Live()) problems.push_back(std::to_string(n) + " event-bus listener(s) never unsubscribed");
}

namespace {

Status Subscribe(HostOwner* owner, void* session, HostListener** listener, void* user) {
  return B().Subscribe(owner, session, listener, user);
}
Status Interests(HostListener* listener, InterestRecord* const* interests, int32_t count) {
  return B().Interests(listener, interests, count);
}
Status Next(HostListener* listener, BusEvent* event, const InterestRecord** header, int64_t* a, int64_t* b) {
  return B().Next(listener, event, header, a, b);
}
Status Post(void* target, const InterestRecord* header, const void* data, int64_t length) {
  // Bus::Post tests none of this, so a caller that goes to it directly must keep these rules
  // itself. A length of exactly kMaxPostBytes is accepted.
  if (!target || !header || length < 0 || length > kMaxPostBytes || (length > 0 && !data)) {
    Sim::Current().Fault("HostEventPost without a target or header, or with data it cannot read");
    return StatusFailed;
  }
  // One session: every owner and session handle reaches its listeners.
  B().Post(*header, data, length);
  return 0;
}
Status Unsubscribe(HostListener* listener) { return B().Unsubscribe(listener); }

}  // namespace

void BindBusServices(Sim& sim) {
  sim.Bind<host::svc::HostEventSubscribe>(&Subscribe);
  sim.Bind<host::svc::HostEventInterests>(&Interests);
  sim.Bind<host::svc::HostEventNext>(&Next);
  sim.Bind<host::svc::HostEventPost>(&Post);
  sim.Bind<host::svc::HostEventUnsubscribe>(&Unsubscribe);
}

}  // namespace sim
