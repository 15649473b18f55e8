#pragma once
#include <cstdint>

// Items of the editor window's menu.  The editor knows them only by their numbers, which
// the window's menu definition gives them.
namespace zolzu2 {

enum RegeditMenuItem : int32_t {
  RegeditItem1928 = 1928, RegeditItem1929 = 1929, RegeditItem1932 = 1932, RegeditItem1933 = 1933,
  RegeditItem1934 = 1934, RegeditItem1935 = 1935, RegeditItem2704 = 2704, RegeditItem2706 = 2706,
  RegeditItem2709 = 2709, RegeditItem2710 = 2710, RegeditItem2711 = 2711, RegeditItem2712 = 2712,
  RegeditItem2715 = 2715, RegeditItem2716 = 2716, RegeditItem2717 = 2717, RegeditItem2718 = 2718,
  RegeditItem2719 = 2719, RegeditItem2720 = 2720, RegeditItem2721 = 2721, RegeditItem2723 = 2723,
  RegeditItem2724 = 2724, RegeditItem2756 = 2756,
};

}  // namespace zolzu2
