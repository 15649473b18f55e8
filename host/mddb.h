// A multidimensional database (MDDB member): the open request the host takes, the block
// the module hands to ZOLKRSB to start its tech-support log, and the description ZOLKRSB
// leaves in it.  The byte positions are the host's and the sibling's: every field read
// or written is pinned.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/library.h"

struct MemoryPool;

// HostMddbOpen's request: the member, then the host's words.
struct MddbOpenRequest {
  MemberRequest member;  // type "MDDB    "
  uint32_t openWord;     // MddbOpenWord
  uint32_t one;          // 1
  uint8_t reserved0[48];
  uint32_t four;  // 4
  uint8_t reserved1[100];
};
static_assert(sizeof(MddbOpenRequest) == 280);
static_assert(offsetof(MddbOpenRequest, openWord) == 120 && offsetof(MddbOpenRequest, one) == 124 &&
              offsetof(MddbOpenRequest, four) == 176);
inline constexpr uint32_t MddbOpenWord = 0x4400001u;

// An open MDDB as the host hands it out; only the host and ZOLKRSB read it.
struct HostMddb;
using MddbHandle = HostMddb*;

// One dimension, a linked list from the descriptor.
struct MddbDimensionItem {
  uint8_t reserved0[12];
  int32_t kind;  // 1 to 5
  int32_t number;
  uint8_t reserved1[12];
  char formatName[8];
  int32_t formatWidth;
  int32_t formatDecimals;
  char name[32];
  uint8_t reserved2[60];
  char label[256];
  uint8_t reserved3[396];
  MddbDimensionItem* next;
};
static_assert(sizeof(MddbDimensionItem) == 800);
static_assert(offsetof(MddbDimensionItem, kind) == 12 && offsetof(MddbDimensionItem, number) == 16 &&
              offsetof(MddbDimensionItem, formatName) == 32 && offsetof(MddbDimensionItem, formatWidth) == 40 &&
              offsetof(MddbDimensionItem, formatDecimals) == 44 && offsetof(MddbDimensionItem, name) == 48 &&
              offsetof(MddbDimensionItem, label) == 140 && offsetof(MddbDimensionItem, next) == 792);

// One measure, an element of the descriptor's array.
struct MddbMeasureItem {
  char name[32];
  char weightName[32];
  char formatName[8];
  uint8_t statistics;  // MddbStatistic bits
  uint8_t reserved0[3];
  int32_t formatWidth;
  int32_t formatDecimals;
  uint8_t reserved1[92];
  char label[256];
  uint8_t reserved2[304];
};
static_assert(sizeof(MddbMeasureItem) == 736);
static_assert(offsetof(MddbMeasureItem, weightName) == 32 && offsetof(MddbMeasureItem, formatName) == 64 &&
              offsetof(MddbMeasureItem, statistics) == 72 && offsetof(MddbMeasureItem, formatWidth) == 76 &&
              offsetof(MddbMeasureItem, formatDecimals) == 80 && offsetof(MddbMeasureItem, label) == 176);

// One aggregation: this head, then 32-byte dimension names, as many slots as the
// descriptor has dimensions; the elements of the array are MddbAggregationSize apart.
struct MddbAggregationItem {
  uint8_t reserved0[4];
  int32_t nameCount;
  int32_t number;
  int32_t flags;
  uint8_t reserved1[240];
  char name[32];
};
static_assert(sizeof(MddbAggregationItem) == 288);
static_assert(offsetof(MddbAggregationItem, nameCount) == 4 && offsetof(MddbAggregationItem, number) == 8 &&
              offsetof(MddbAggregationItem, flags) == 12 && offsetof(MddbAggregationItem, name) == 256);
inline constexpr int32_t MddbNameWidth = 32;
constexpr int64_t MddbAggregationSize(int32_t dimensions) {
  return int64_t{sizeof(MddbAggregationItem)} + int64_t{MddbNameWidth} * (dimensions > 0 ? dimensions : 0);
}

// The description of an open database, as ZOLKRSB lays it out.
struct MddbDescriptor {
  uint8_t reserved0[200];
  double dateTime;  // the host's date-time
  uint8_t reserved1[32];
  int32_t dimensionCount;
  int32_t aggregationCount;
  int32_t measureCount;
  int32_t furtherCount;
  char sourceLibref[8];
  uint8_t reserved2[8];
  char sourceType[8];
  uint8_t reserved3[80];
  uint8_t flags;  // MddbNumbersAsStored
  uint8_t reserved4[19];
  int32_t extraLength;
  uint8_t reserved5[16];
  char sourceName[32];
  char label[256];
  uint8_t reserved6[216];
  MddbDimensionItem* dimensions;
  MddbMeasureItem* measures;
  MddbAggregationItem* aggregations;
  uint8_t reserved7[544];
  const char* extraText;
  uint8_t reserved8[640];
  int32_t version;
  uint8_t reserved9[4];
};
static_assert(sizeof(MddbDescriptor) == 2128);
static_assert(offsetof(MddbDescriptor, dateTime) == 200 && offsetof(MddbDescriptor, dimensionCount) == 240 &&
              offsetof(MddbDescriptor, aggregationCount) == 244 && offsetof(MddbDescriptor, measureCount) == 248 &&
              offsetof(MddbDescriptor, furtherCount) == 252 && offsetof(MddbDescriptor, sourceLibref) == 256 &&
              offsetof(MddbDescriptor, sourceType) == 272 && offsetof(MddbDescriptor, flags) == 360 &&
              offsetof(MddbDescriptor, extraLength) == 380 && offsetof(MddbDescriptor, sourceName) == 400 &&
              offsetof(MddbDescriptor, label) == 432 && offsetof(MddbDescriptor, dimensions) == 904 &&
              offsetof(MddbDescriptor, measures) == 912 && offsetof(MddbDescriptor, aggregations) == 920 &&
              offsetof(MddbDescriptor, extraText) == 1472 && offsetof(MddbDescriptor, version) == 2120);
// The descriptor's flag bit: dimension numbers are shown as stored.
inline constexpr uint8_t MddbNumbersAsStored = 4;

// The block handed to ZOLKRSBTechSupportStart; the fields not named are the sibling's.
struct MddbStartBlock {
  uint8_t reserved0[80];
  MddbHandle mddb;
  uint64_t zero;
  double zeroReal;
  uint32_t sixteen;  // 16
  uint8_t reserved1[280];
  uint32_t zero1;
  uint32_t zero2;
  uint8_t reserved2[4];
  uint32_t mode;     // 0 off; else the message level, 3 all
  uint32_t counter;  // the log's counter
  MddbDescriptor* info;  // in: null; out: the description
  MemoryPool* pool;      // where the block came from
  uint8_t reserved3[136];
};
static_assert(sizeof(MddbStartBlock) == 560);
static_assert(offsetof(MddbStartBlock, mddb) == 80 && offsetof(MddbStartBlock, zero) == 88 &&
              offsetof(MddbStartBlock, zeroReal) == 96 && offsetof(MddbStartBlock, sixteen) == 104 &&
              offsetof(MddbStartBlock, zero1) == 388 && offsetof(MddbStartBlock, zero2) == 392 &&
              offsetof(MddbStartBlock, mode) == 400 && offsetof(MddbStartBlock, counter) == 404 &&
              offsetof(MddbStartBlock, info) == 408 && offsetof(MddbStartBlock, pool) == 416);
inline constexpr uint32_t MddbStartSixteen = 16;
inline constexpr uint32_t MddbAllMessages = 3;
