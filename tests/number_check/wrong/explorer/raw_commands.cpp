// Writes bare numbers as call argument, array elements, enumerator and comparand.
void Grey(HostFrame* f) { YUGRITM(f, 2574, 1); }
constexpr int32_t kGreyed[] = {2573, 2511};
enum : int32_t { kItemCut = 2573 };
bool Closing(int32_t number) { return number == 3029; }
