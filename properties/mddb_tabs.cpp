// The four read-only tabs of an MDDB member: the database's facts, its dimensions, its
// measures and its aggregations, all read from the description ZOLKRSB gave when the
// member was opened.  The description is the sibling's: its lists are walked no further
// than they reach and no cell is built past its content, whatever the counts say.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/sheet_messages.h"
#include "host/files.h"
#include "host/mddb.h"
#include "module/host_calls.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"
#include "properties/member_page.h"

namespace zolzu2 {

namespace {

// Size of the stack buffers that hold one catalog text or one formatted number. It is also the
// text limit handed to the panes in SetUp.
constexpr int32_t kTextCapacity = 200;
constexpr int32_t kFormatCell = 16;
constexpr size_t kSourceCapacity = 256, kWordsCapacity = 200;

constexpr msg::MessageId kYes = msg::YesText, kNo = msg::NoText;
// Indexed by a dimension's kind less one, so kind 1 is the first entry and kind 5 the last.
// DimensionRows tests for that same range before it indexes; a new entry here needs that test
// widened too.
constexpr msg::MessageId kSortOrders[] = {msg::SortAscending, msg::SortDescending, msg::SortAscendingFormatted,
                                          msg::SortDescendingFormatted, msg::SortDataOrder};

std::string Message(msg::MessageId id) {
  char text[kTextCapacity];
  return std::string(text, static_cast<size_t>(MessageText(text, kTextCapacity, id)));
}

// A negative result from the formatter is taken as length 0, so the cell comes out empty instead
// of the cast producing a huge length.
std::string Number(int64_t value) {
  char text[kTextCapacity];
  const Insert n = ins::Int(value);
  return std::string(text, static_cast<size_t>(std::max(0, HostFormatText(text, kTextCapacity, "%d", &n, 1))));
}

// The field need not end in a zero byte: the width bounds the read, and the trimmed length decides
// how much is copied.
std::string Trimmed(const char* field, size_t width) {
  return std::string(field, static_cast<size_t>(TrimmedLength(field, static_cast<int64_t>(width))));
}

// Blank-filled and zero-filled fields both count as empty. A field that mixes the two does not, so
// a caller may still get no visible text from a field that passed this test.
bool Empty(const char* field, int32_t width) {
  return AllBytesEqual(' ', field, width) || AllBytesEqual('\0', field, width);
}

// OpenMddbMember sets this pointer and CloseMddbMember clears it, so the result can be null and is
// good only while the member is open. Fill tests it before any rows are built.
const MddbDescriptor* InfoOf(const MemberTabObject& tab) {
  return static_cast<const MddbDescriptor*>(tab.page->mddbInfo);
}

// Only exact values match: 70101 has its own text, while 70102 would fall through to the text for
// other versions.
msg::MessageId VersionText(int32_t version) {
  switch (version) {
    case 60900: return msg::MddbVersion609;
    case 61100: return msg::MddbVersion611;
    case 70100: return msg::MddbVersion701;
    case 70101: return msg::MddbVersion701Revision1;
    case 80000: return msg::MddbVersion8;
    default: return msg::MddbVersionOther;
  }
}

// "LIB.NAME.TYPE (extra)", each part only where it holds something, within the field's
// 256 characters.
std::string SourceText(const MddbDescriptor& d) {
  // The name decides whether there is any text at all: with an empty name, a libref, type or extra
  // text that is present is not shown either.
  if (Empty(d.sourceName, MddbNameWidth)) return {};
  std::string s;
  if (!Empty(d.sourceLibref, LibrefLength)) s = Trimmed(d.sourceLibref, LibrefLength) + ".";
  // The name may be ended by a zero byte or padded with blanks, so the shorter of the two lengths
  // is used. Both are bounded by the field's width, since a full field has no terminator.
  const auto nameLength = std::min<size_t>(strnlen(d.sourceName, MddbNameWidth),
                                           static_cast<size_t>(TrimmedLength(d.sourceName, MddbNameWidth)));
  s.append(d.sourceName, nameLength);
  // The string can still be empty here when the name starts with a zero byte and there is no
  // libref; then neither the type nor the extra text is added. The type goes in at its full width,
  // and any padding left at the end is trimmed by the last line.
  if (!s.empty() && !Empty(d.sourceType, TypeLength)) s.append(".").append(d.sourceType, TypeLength);
  if (d.extraLength > 0 && d.extraText && !s.empty()) {
    // Limited to 256 before narrowing to 32 bits, so that a large stored length neither wraps nor
    // makes the append read further than the cell could show.
    const auto extra = static_cast<int32_t>(std::min<int64_t>(d.extraLength, kSourceCapacity));
    if (!Empty(d.extraText, extra)) s.append(" (").append(d.extraText, static_cast<size_t>(extra)).append(")");
  }
  // The cut comes after joining: 20 characters of names with 250 of extra text make 273 with the
  // blank and parentheses, and the last 17 are lost, the closing parenthesis among them. Trimming
  // comes last so that blanks laid bare by the cut go too.
  s.resize(std::min(s.size(), kSourceCapacity));
  return s.substr(0, static_cast<size_t>(TrimmedLength(s.data(), static_cast<int64_t>(s.size()))));
}

// "NAME12.2" at the start of 16 blanks; a blank name without a width leaves the blanks.
std::string FormatText(const char* name, int32_t width, int32_t decimals) {
  std::string cell(kFormatCell, ' ');
  if (name[0] == ' ' && width == 0) return cell;
  char text[kTextCapacity];
  const Insert inserts[] = {ins::Field(name, TypeLength), ins::Int(width), ins::Int(decimals)};
  // The format and the number of inserts must agree. Width 12 with decimals 2 uses all three
  // inserts, width 8 with decimals 0 uses two, and width 0 uses the name alone, whatever the
  // decimals are.
  const char* format = width == 0 ? "%8b." : decimals == 0 ? "%8b%i." : "%8b%i.%i";
  const int32_t n = std::clamp(HostFormatText(text, kTextCapacity, format, inserts, width == 0 ? 1 : decimals == 0 ? 2 : 3),
                               0, kFormatCell);
  // As many characters are replaced as are put in, so the cell stays 16 long. A failed format
  // gives a count of 0 and leaves the blanks.
  cell.replace(0, static_cast<size_t>(n), text, static_cast<size_t>(n));
  return cell;
}

// The words of a measure's statistics, each followed by a blank, within 200 characters.
std::string StatisticWords(uint8_t f, bool weighted) {
  // The order in which ids are added is the order of the words in the cell, and it also decides
  // which words are lost when the text grows too long.
  std::vector<msg::MessageId> ids;
  // True only when all the given bits are set: flags of 2 alone do not satisfy 2 | 8.
  auto has = [f](uint8_t bits) { return (f & bits) == bits; };
  if (has(1)) ids.push_back(msg::StatisticCount);
  if (has(2)) ids.insert(ids.end(), {msg::StatisticSum, msg::StatisticCountOfSums});
  if (has(4)) ids.push_back(msg::StatisticWeightedSum);
  if (has(8)) ids.insert(ids.end(), {msg::StatisticSumOfSquares, msg::StatisticCountOfSquares});
  if (has(16)) ids.push_back(msg::StatisticMinimum);
  if (has(32)) ids.push_back(msg::StatisticMaximum);
  if (has(128)) ids.push_back(msg::StatisticDistinct);
  constexpr msg::MessageId kMoments[] = {msg::StatisticStdDeviation,   msg::StatisticStdError,
                                         msg::StatisticCorrectedSumOfSquares, msg::StatisticVariation,
                                         msg::StatisticTValue,         msg::StatisticProbabilityOfT,
                                         msg::StatisticLowerMeanLimit, msg::StatisticUpperMeanLimit};
  // Weighted measures derive their statistics from bit 4 and unweighted ones from bit 2. Weighted
  // flags 76 (4, 8 and 64) give the mean and variance, and the eight further moments need bit 2 as
  // well, making 78. Unweighted flags 10 (2 and 8) give the mean, and 74 adds the variance and the
  // moments together.
  if (weighted) {
    if (has(4)) {
      if (has(8)) ids.push_back(msg::StatisticMean);
      if (has(8 | 64)) ids.push_back(msg::StatisticVariance);
      if (has(2 | 8 | 64)) ids.insert(ids.end(), std::begin(kMoments), std::end(kMoments));
    }
  } else if (has(2 | 8)) {
    ids.push_back(msg::StatisticMean);
    if (has(64)) {
      ids.push_back(msg::StatisticVariance);
      ids.insert(ids.end(), std::begin(kMoments), std::end(kMoments));
    }
  }
  if (has(16 | 32)) ids.push_back(msg::StatisticRange);
  if (has(64)) ids.push_back(msg::StatisticMissing);
  std::string words;
  for (msg::MessageId id : ids) {
    const std::string word = Message(id) + ' ';
    // The blank after the word counts towards the limit. The first word that does not fit ends the
    // list, so words are never cut and a shorter one further on is not pulled forward.
    if (words.size() + word.size() > kWordsCapacity) break;
    words += word;
  }
  return words;
}

// Rows of cells as texts, handed to the pane in one call.
Status ShowTextRows(ControlHandle* pane, const std::vector<std::vector<std::string>>& rows, uint32_t cellsPerRow) {
  // Both vectors get their full size up front because the pointers lead into the cells, and a
  // later growth would move them. The cells in turn point at the characters in the caller's rows,
  // which must stay unchanged until the pane call returns. Each row must hold at least cellsPerRow
  // texts; this is not checked.
  std::vector<TextItem> cells(rows.size() * cellsPerRow);
  std::vector<TextItem*> pointers(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < cellsPerRow; ++c) {
      const std::string& text = rows[r][c];
      cells[r * cellsPerRow + c] = TextItem{static_cast<uint32_t>(text.size()), 0, text.data()};
    }
    pointers[r] = &cells[r * cellsPerRow];
  }
  return ShowCellRows(pane, pointers, cellsPerRow);
}

enum class Tab { General, Dimensions, Measures, Aggregations };

std::vector<std::vector<std::string>> GeneralRows(const MemberPage& p, const MddbDescriptor& d, HostFrame* window) {
  const PageNames& n = p.head.names;
  // No date is shown blank, as the member sheets show one.
  const std::string dated = DateTexts(window).Of(d.dateTime);
  const std::string date = Trimmed(dated.data(), dated.size());
  const std::pair<msg::MessageId, std::string> rows[] = {
      {msg::LibrefLabel, std::string(n.libref, LibrefLength)},
      {msg::MemberLabel, std::string(n.name, static_cast<size_t>(std::clamp<int16_t>(n.nameLength, 0, NameLength)))},
      {msg::ColumnType, std::string(n.type, TypeLength)},
      {msg::LabelHeading, Trimmed(d.label, sizeof d.label)},
      {msg::VersionLabel, Message(VersionText(d.version))},
      {msg::ModifiedLabel, date},
      {msg::DimensionsLabel, Number(d.dimensionCount)},
      {msg::MeasuresLabel, Number(d.measureCount)},
      {msg::StatisticsHeading, Number(d.furtherCount)},
      {msg::AggregationsLabel, Number(d.aggregationCount)},
      {msg::SourceLabel, SourceText(d)},
  };
  std::vector<std::vector<std::string>> out;
  for (const auto& [label, value] : rows) out.push_back({Message(label), value});
  return out;
}

std::vector<std::vector<std::string>> DimensionRows(const MddbDescriptor& d) {
  std::vector<std::vector<std::string>> out;
  // Numbers are shown one lower than stored unless the flag says otherwise: a stored 3 appears as
  // 2, or as 3 with the flag. The subtraction is done in 64 bits so that it cannot wrap.
  const int64_t shift = (d.flags & MddbNumbersAsStored) ? 0 : 1;
  int32_t left = d.dimensionCount;
  // Both the end of the list and the count stop the walk, so a short list is not overrun and a
  // list longer than its count, or one that loops, still ends.
  for (const MddbDimensionItem* item = d.dimensions; item && left > 0; item = item->next, --left) {
    const bool known = item->kind >= 1 && item->kind <= 5;
    out.push_back({Trimmed(item->name, MddbNameWidth), Number(int64_t{item->number} - shift),
                   FormatText(item->formatName, item->formatWidth, item->formatDecimals),
                   known ? Message(kSortOrders[item->kind - 1]) : std::string(), Trimmed(item->label, sizeof item->label)});
  }
  return out;
}

std::vector<std::vector<std::string>> MeasureRows(const MddbDescriptor& d) {
  std::vector<std::vector<std::string>> out;
  for (int32_t i = 0; d.measures && i < d.measureCount; ++i) {
    const MddbMeasureItem& m = d.measures[i];
    out.push_back({Trimmed(m.name, MddbNameWidth), StatisticWords(m.statistics, m.weightName[0] != ' '),
                   Trimmed(m.weightName, MddbNameWidth), FormatText(m.formatName, m.formatWidth, m.formatDecimals),
                   Trimmed(m.label, sizeof m.label)});
  }
  return out;
}

std::vector<std::vector<std::string>> AggregationRows(const MddbDescriptor& d) {
  std::vector<std::vector<std::string>> out;
  // Each aggregation is followed by its dimension name slots, so the items are not a plain array
  // of MddbAggregationItem. The step depends on the dimension count and is applied to a byte
  // pointer.
  const int64_t stride = MddbAggregationSize(d.dimensionCount);
  const auto* bytes = reinterpret_cast<const char*>(d.aggregations);
  for (int32_t i = 0; bytes && i < d.aggregationCount; ++i) {
    const auto& a = *reinterpret_cast<const MddbAggregationItem*>(bytes + i * stride);
    const int32_t flags = a.flags;
    // Bit 8 is tested before bit 4, so flags 13 (1, 4 and 8) read as compressed and flags 5 as
    // partly stored. Without bit 1, bit 4 has no effect: 8 gives on demand and 4 gives no.
    const msg::MessageId stored = (flags & 1)
                                      ? ((flags & 8) ? msg::StoredCompressed : (flags & 4) ? msg::StoredPartly : kYes)
                                      : ((flags & 8) ? msg::StoredOnDemand : kNo);
    // An item has a slot for each of the database's dimensions, and no more.
    const int32_t names = std::clamp(a.nameCount, 0, std::max(d.dimensionCount, 0));
    std::string joined;
    const char* slots = reinterpret_cast<const char*>(&a + 1);
    for (int32_t k = 0; k < names; ++k) {
      if (k > 0) joined += ' ';
      joined += Trimmed(slots + int64_t{k} * MddbNameWidth, MddbNameWidth);
    }
    out.push_back({Trimmed(a.name, MddbNameWidth), Number(a.number), Message(stored),
                   Message((flags & 2) ? kYes : kNo), std::move(joined)});
  }
  return out;
}

Status SetUp(ControlHandle* control, Tab tab, const MemberPage& p) {
  const TextWidths w;
  const int32_t names = static_cast<int32_t>(std::min<uint32_t>(p.mddbNamesWidth, INT32_MAX));
  // Shared by the three tabs with several columns. The last member is 1 for the first column
  // alone, because the list is still empty when that column is added.
  auto columns = [&](std::initializer_list<std::pair<msg::MessageId, std::pair<int32_t, int32_t>>> list) {
    std::vector<PaneColumn> out;
    for (const auto& [heading, width] : list)
      out.push_back({heading, w.Of(width.first, width.second), 2, static_cast<int16_t>(out.empty() ? 1 : 0)});
    SetUpPaneColumns(control, out, kTextCapacity);
    return 0;
  };
  switch (tab) {
    case Tab::General: return SetUpLabelValuePane(control, kTextCapacity);
    case Tab::Dimensions:
      return columns({{msg::DimensionsTab, {12, 10}},
                      {msg::NumberHeading, {8, 6}},
                      {msg::FormatHeading, {12, 10}},
                      {msg::SortOrderHeading, {35, 30}},
                      {msg::LabelHeading, {35, 30}}});
    case Tab::Measures:
      return columns({{msg::MeasuresLabel, {12, 10}},
                      {msg::StatisticsHeading, {70, 70}},
                      {msg::WeightHeading, {12, 10}},
                      {msg::FormatHeading, {12, 10}},
                      {msg::LabelHeading, {35, 30}}});
    case Tab::Aggregations:
      return columns({{msg::AggregationsTab, {12, 10}},
                      {msg::LevelHeading, {8, 6}},
                      {msg::StoredHeading, {8, 6}},
                      {msg::IndexedHeading, {8, 6}},
                      // As wide as the names or the heading: the heading is never cut.
                      {msg::DimensionsTab, {names, names}}});
  }
  return 0;
}

Status Fill(ControlHandle* control, Tab tab, const MemberTabObject& object) {
  const PaneOfEvent at = PaneOf(control);
  const MddbDescriptor* d = InfoOf(object);
  if (!at.pane || !d) return StatusFailed;
  switch (tab) {
    case Tab::General:
      // The cell count must match what the row builder makes: two for a label and its value, five
      // on the other tabs and in their SetUp lists. Any nonzero status from the pane is turned
      // into StatusFailed.
      return ShowTextRows(at.pane, GeneralRows(*object.page, *d, at.window), 2) == 0 ? 0 : StatusFailed;
    case Tab::Dimensions: return ShowTextRows(at.pane, DimensionRows(*d), 5) == 0 ? 0 : StatusFailed;
    case Tab::Measures: return ShowTextRows(at.pane, MeasureRows(*d), 5) == 0 ? 0 : StatusFailed;
    case Tab::Aggregations: return ShowTextRows(at.pane, AggregationRows(*d), 5) == 0 ? 0 : StatusFailed;
  }
  return StatusFailed;
}

Status MddbTabEvent(ControlHandle* control, PageEvent* event, Tab tab) {
  if (!event || !event->userData) return StatusFailed;
  auto& object = *static_cast<MemberTabObject*>(event->userData);
  MemberPage& p = *object.page;
  switch (event->code) {
    case prop::NodeSetUp: return SetUp(control, tab, p);
    case prop::NodeFill: return Fill(control, tab, object);
    case prop::NodeGone:
      // The page's pointers to this object are cleared before it is freed, so the page is not left
      // with a dangling one. The page itself outlives this step, which is why its pool can be
      // reached through p.
      if (p.firstTab == &object) p.firstTab = nullptr;
      if (p.columnsTab == &object) p.columnsTab = nullptr;
      PoolFree(p.head.core.pool, &object);
      // The cleanup is the same for each tab; only the answer differs, with 0 from the General tab
      // and StatusFailed from the others.
      return tab == Tab::General ? 0 : StatusFailed;
    default: return StatusFailed;
  }
}

}  // namespace

// The four handlers differ only in the Tab value they pass on, which selects the columns, the rows
// and the answer when the node goes.
Status MddbGeneralTab(ControlHandle* control, PageEvent* event, PageEventData*) {
  return MddbTabEvent(control, event, Tab::General);
}
Status MddbDimensionsTab(ControlHandle* control, PageEvent* event, PageEventData*) {
  return MddbTabEvent(control, event, Tab::Dimensions);
}
Status MddbMeasuresTab(ControlHandle* control, PageEvent* event, PageEventData*) {
  return MddbTabEvent(control, event, Tab::Measures);
}
Status MddbAggregationsTab(ControlHandle* control, PageEvent* event, PageEventData*) {
  return MddbTabEvent(control, event, Tab::Aggregations);
}

}  // namespace zolzu2
