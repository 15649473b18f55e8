// Message numbers of the property pages and the sheets made of them: their tabs, labels,
// values and messages, the index definition dialog's, and the table services' texts
// that the pages show.  Numbers given once elsewhere are named here by that name.
#pragma once
#include <cstdint>

#include "host/messages.h"

namespace zolzu2::msg {

// The property pages and the sheets made of them: tabs, labels, values and messages.
inline constexpr MessageId PropertiesTitle{ExplorerSet, 135};  // %*s: what the classic sheet shows
// Each title has its own number: this one is for the tabbed sheet and PropertiesTitle for the
// classic one. Both take the same %*s argument, so a caller can pick the id by sheet style and
// leave the arguments alone.
inline constexpr MessageId SheetTitle{ExplorerSet, 846};       // %*s: what the tabbed sheet shows
// The three button labels are bound to the Regedit ids rather than to numbers of their own, so a
// change to those ids in host/messages.h changes these sheets as well.
inline constexpr MessageId SheetOkLabel = RegeditOkLabel;
inline constexpr MessageId SheetCancelLabel = RegeditCancelLabel;
inline constexpr MessageId SheetHelpLabel = RegeditHelpLabel;
inline constexpr MessageId CloseLabel{ExplorerSet, 262};
inline constexpr MessageId BrowseSuffix{ExplorerSet, 255};
inline constexpr MessageId NoMemberProperties{ExplorerSet, 835};
// Takes a libref and a member name in that order, the same placeholders as CatalogNotOpened.
inline constexpr MessageId MemberChangesNotSaved{ExplorerSet, 980};  // %8b.%*s: the member
inline constexpr MessageId MemberNameTooLong{ExplorerSet, 4101};
inline constexpr MessageId PropertyColumn{ExplorerSet, 132};
inline constexpr MessageId ValueColumn{ExplorerSet, 133};
inline constexpr MessageId GeneralTab{ExplorerSet, 154};
inline constexpr MessageId ContentsTab{ExplorerSet, 174};
inline constexpr MessageId ColumnsTab{ExplorerSet, 86};
inline constexpr MessageId IndexesTab{ExplorerSet, 176};
inline constexpr MessageId ConstraintsTab{ExplorerSet, 842};
inline constexpr MessageId DimensionsTab{ExplorerSet, 369};
inline constexpr MessageId MeasuresTab{ExplorerSet, 370};
inline constexpr MessageId AggregationsTab{ExplorerSet, 371};
// TableYesText and TableNoText are a separate pair from the table services' set. A change to this
// pair does not reach places that show the other.
inline constexpr MessageId YesText{ExplorerSet, 168};
inline constexpr MessageId NoText{ExplorerSet, 169};
inline constexpr MessageId NotAvailable{ExplorerSet, 642};
// The library page.
inline constexpr MessageId LibraryNotAssigned{ExplorerSet, 92};
inline constexpr MessageId LibraryNotAssignedTitle = ExplorerBoxTitle;
inline constexpr MessageId EngineLabel{ExplorerSet, 102};
inline constexpr MessageId LibraryLabel{ExplorerSet, 121};
inline constexpr MessageId LevelTitle{ExplorerSet, 136};  // %*s: the level
inline constexpr MessageId LibraryLibrefLabel{ExplorerSet, 138};
inline constexpr MessageId LevelsLabel{ExplorerSet, 140};
inline constexpr MessageId FolderLabel{ExplorerSet, 256};
inline constexpr MessageId AccessLabel{ExplorerSet, 646};
inline constexpr MessageId ReadOnlyAccess{ExplorerSet, 83};
inline constexpr MessageId ReadWriteAccess{ExplorerSet, 84};
// The catalog-entry page and the catalog tab.
inline constexpr MessageId CatalogNotOpened{ExplorerSet, 151};  // %8b.%*s
// Four placeholders, in the order libref, catalog, entry name and entry type. DescriptionNotSaved
// and EntryChangedSinceShown have the same shape, so one argument list serves all three and has to
// change for all three together.
inline constexpr MessageId EntryNotOpened{ExplorerSet, 152};    // %8b.%*s.%*s %8b
inline constexpr MessageId EntryNumberLabel{ExplorerSet, 155};
inline constexpr MessageId CreatedLabel{ExplorerSet, 157};
inline constexpr MessageId ModifiedLabel{ExplorerSet, 158};
inline constexpr MessageId DescriptionNotSaved{ExplorerSet, 159};  // %8b.%*s.%*s %8b
inline constexpr MessageId EntryChangedSinceShown{ExplorerSet, 4165};  // %8b.%*s.%*s %8b
inline constexpr MessageId LibrefLabel{ExplorerSet, 191};
inline constexpr MessageId CatalogLabel{ExplorerSet, 192};
inline constexpr MessageId MemberLabel{ExplorerSet, 193};
inline constexpr MessageId EntryLabel{ExplorerSet, 195};
inline constexpr MessageId EntriesLabel{ExplorerSet, 210};
// The total goes first and the count without an icon second. Both are %d, so swapped arguments
// would still format and show the wrong figures.
inline constexpr MessageId EntriesValue{ExplorerSet, 501};  // %d in all, %d without an icon
inline constexpr MessageId EditDescriptionLabel{ExplorerSet, 273};
// The file-reference page.
inline constexpr MessageId FileKindLabel{ExplorerSet, 440};
inline constexpr MessageId FileNumberLabel{ExplorerSet, 441};
// The placeholder is %.1f, so the argument has to be a floating-point value. An integer byte count
// must be converted before it is passed.
inline constexpr MessageId FileSizeValue{ExplorerSet, 439};  // %.1f
inline constexpr MessageId FileNumberValue{ExplorerSet, 442};  // %d
inline constexpr MessageId FileFailureLabel{ExplorerSet, 443};
inline constexpr MessageId FileFailureValue{ExplorerSet, 444};
// A member's General tab, its Columns and Indexes tabs and the index definition dialog.
inline constexpr MessageId LabelHeading{ExplorerSet, 170};
inline constexpr MessageId LabelTitle{ExplorerSet, 841};
// TableInfoRecord in host/tables.h gives the row count as a 64-bit number with -1 for "not known",
// so -1 has to be tested for before a count is shown beside this label.
inline constexpr MessageId RowsLabel{ExplorerSet, 171};
inline constexpr MessageId RowLengthLabel{ExplorerSet, 172};
inline constexpr MessageId DeletedRowsLabel{ExplorerSet, 173};
// The sort list in TableInfoRecord holds column numbers, negative for descending: -3 means column
// 3, descending. The sign has to come off before the number is used to look up a column's name.
inline constexpr MessageId SortedByLabel{ExplorerSet, 175};
inline constexpr MessageId CompressedLabel{ExplorerSet, 164};
inline constexpr MessageId PointAccessLabel{ExplorerSet, 190};
inline constexpr MessageId ReusesSpaceLabel{ExplorerSet, 756};
inline constexpr MessageId PagesLabel{ExplorerSet, 644};
inline constexpr MessageId PageSizeLabel{ExplorerSet, 645};
// The compression field of TableInfoRecord can be "YES", "CHAR" or "BINARY", blank padded to 8
// bytes. Two methods have a text here; "YES" has none of its own in this group.
inline constexpr MessageId CharacterCompression{ExplorerSet, 754};
inline constexpr MessageId BinaryCompression{ExplorerSet, 755};
inline constexpr MessageId ColumnHeading{ExplorerSet, 185};
inline constexpr MessageId LengthHeading{ExplorerSet, 188};
inline constexpr MessageId InformatHeading{ExplorerSet, 187};
inline constexpr MessageId FormatNotKnown{ExplorerSet, 233};     // %*s: the format
inline constexpr MessageId InformatNotKnown{ExplorerSet, 234};   // %*s: the informat
// Both placeholders are %*s, so nothing in the format catches a swap: the format must come before
// the column, or the message names each as the other. FormatNotKnown takes the format alone.
inline constexpr MessageId FormatNotForColumn{ExplorerSet, 247};    // %*s %*s: the format, the column
inline constexpr MessageId InformatNotForColumn{ExplorerSet, 248};  // %*s %*s: the informat, the column
// The column types in host/tables.h are ColumnNumeric (1) and ColumnCharacter (2). There is no
// text here for another value of the type byte.
inline constexpr MessageId NumericKind{ExplorerSet, 178};
inline constexpr MessageId CharacterKind{ExplorerSet, 179};
inline constexpr MessageId FindColumnTitle{ExplorerSet, 609};
inline constexpr MessageId FindColumnItem{ExplorerSet, 567};
inline constexpr MessageId FormatItem{ExplorerSet, 741};
inline constexpr MessageId InformatItem{ExplorerSet, 742};
inline constexpr MessageId OpenItem{ExplorerSet, 118};
inline constexpr MessageId IndexHeading{ExplorerSet, 184};
inline constexpr MessageId UniqueHeading{ExplorerSet, 213};
inline constexpr MessageId MissingValuesHeading{ExplorerSet, 214};
// The index definition dialog has no label to match this heading. That agrees with IndexFlags,
// where only the unique and keeps-missing flags are also options of HostIndexCreate.
inline constexpr MessageId UpdatedCentrallyHeading{ExplorerSet, 830};
inline constexpr MessageId DefineIndexTitle{ExplorerSet, 277};
inline constexpr MessageId IndexNameLabel{ExplorerSet, 279};
inline constexpr MessageId IndexUniqueLabel{ExplorerSet, 280};
inline constexpr MessageId IndexKeepsMissingLabel{ExplorerSet, 281};
inline constexpr MessageId IndexColumnsLabel{ExplorerSet, 282};
inline constexpr MessageId IndexResetLabel{ExplorerSet, 260};
// The index definition's refusals; the first line of each is a number within ExplorerSet.
inline constexpr MessageId IndexNeedsName{ExplorerSet, 283};
inline constexpr MessageId IndexNoSuchColumn{ExplorerSet, 284};
// The refusal is in two parts with one name in each: the index here, the column in
// IndexOneColumnName. Showing this one alone leaves the column unnamed.
inline constexpr MessageId IndexOneColumn{ExplorerSet, 285};      // %*s: the index; IndexOneColumnName follows
inline constexpr MessageId IndexOneColumnName{ExplorerSet, 286};  // %*s: the column
inline constexpr MessageId IndexNameTaken{ExplorerSet, 287};      // %*s
inline constexpr MessageId IndexNameIsColumn{ExplorerSet, 288};   // %*s
inline constexpr MessageId IndexNotDefined{ExplorerSet, 289};     // %*s
// Number 290 is not named in this group, so the refusals are not one unbroken run: 283 to 289,
// then 291 and 292.
inline constexpr MessageId IndexColumnTwice{ExplorerSet, 291};
inline constexpr MessageId IndexTableLacksColumn{ExplorerSet, 292};  // %*s
// The multidimensional database's tabs: headings, sort orders, statistics, versions.
inline constexpr MessageId FormatHeading{ExplorerSet, 186};
// FormatHeading just above fills the gap in the column headings' numbers: 185 column, 186 format,
// 187 informat, 188 length.
inline constexpr MessageId WeightHeading{ExplorerSet, 372};
inline constexpr MessageId LevelHeading{ExplorerSet, 373};
inline constexpr MessageId NumberHeading{ExplorerSet, 374};
inline constexpr MessageId StatisticsHeading{ExplorerSet, 375};
// The labels do not follow the order of the tabs. The tabs run dimensions, measures, aggregations
// (369 to 371), the labels measures, aggregations, dimensions (376 to 378), so a fixed offset
// fails: 369 + 7 is 376, the measures label and not the dimensions one.
inline constexpr MessageId MeasuresLabel{ExplorerSet, 376};
inline constexpr MessageId AggregationsLabel{ExplorerSet, 377};
inline constexpr MessageId DimensionsLabel{ExplorerSet, 378};
inline constexpr MessageId SortOrderHeading{ExplorerSet, 384};
inline constexpr MessageId StoredHeading{ExplorerSet, 406};
inline constexpr MessageId IndexedHeading{ExplorerSet, 678};
inline constexpr MessageId SourceLabel{ExplorerSet, 572};
inline constexpr MessageId VersionLabel{ExplorerSet, 578};
// The numbers are consecutive, so kind k has the text 378 + k: kind 1 is 379 and kind 5 is 383.
// The neighbours are other texts: kind 0 would give DimensionsLabel (378) and kind 6
// SortOrderHeading (384), so a kind has to be checked against 1 to 5 first.
inline constexpr MessageId SortAscending{ExplorerSet, 379};  // a dimension's sort orders, kinds 1 to 5
inline constexpr MessageId SortDescending{ExplorerSet, 380};
inline constexpr MessageId SortAscendingFormatted{ExplorerSet, 381};
inline constexpr MessageId SortDescendingFormatted{ExplorerSet, 382};
inline constexpr MessageId SortDataOrder{ExplorerSet, 383};
// The three storage texts follow directly on MddbVersion8 (726), which belongs to the version
// texts.
inline constexpr MessageId StoredPartly{ExplorerSet, 727};
inline constexpr MessageId StoredOnDemand{ExplorerSet, 728};
inline constexpr MessageId StoredCompressed{ExplorerSet, 729};
// The statistics run without a gap from 385 to 405, 21 texts in all. A position counted from here
// is good from 0 to 20; 21 would give 406, which is StoredHeading.
inline constexpr MessageId StatisticCount{ExplorerSet, 385};
inline constexpr MessageId StatisticSum{ExplorerSet, 386};
inline constexpr MessageId StatisticWeightedSum{ExplorerSet, 387};
inline constexpr MessageId StatisticSumOfSquares{ExplorerSet, 388};
inline constexpr MessageId StatisticMinimum{ExplorerSet, 389};
inline constexpr MessageId StatisticMaximum{ExplorerSet, 390};
inline constexpr MessageId StatisticMissing{ExplorerSet, 391};
inline constexpr MessageId StatisticDistinct{ExplorerSet, 392};
inline constexpr MessageId StatisticRange{ExplorerSet, 393};
inline constexpr MessageId StatisticMean{ExplorerSet, 394};
inline constexpr MessageId StatisticVariance{ExplorerSet, 395};
inline constexpr MessageId StatisticStdDeviation{ExplorerSet, 396};
inline constexpr MessageId StatisticStdError{ExplorerSet, 397};
inline constexpr MessageId StatisticCorrectedSumOfSquares{ExplorerSet, 398};
inline constexpr MessageId StatisticVariation{ExplorerSet, 399};
inline constexpr MessageId StatisticTValue{ExplorerSet, 400};
inline constexpr MessageId StatisticProbabilityOfT{ExplorerSet, 401};
inline constexpr MessageId StatisticLowerMeanLimit{ExplorerSet, 402};
inline constexpr MessageId StatisticUpperMeanLimit{ExplorerSet, 403};
inline constexpr MessageId StatisticCountOfSquares{ExplorerSet, 404};
inline constexpr MessageId StatisticCountOfSums{ExplorerSet, 405};
inline constexpr MessageId MddbVersion609{ExplorerSet, 586};
inline constexpr MessageId MddbVersion611{ExplorerSet, 587};
inline constexpr MessageId MddbVersion701{ExplorerSet, 588};
inline constexpr MessageId MddbVersion701Revision1{ExplorerSet, 589};
inline constexpr MessageId MddbVersionOther{ExplorerSet, 590};
// Stands apart from the other version texts, which run from 586 to 590, so it cannot be reached by
// counting on from them.
inline constexpr MessageId MddbVersion8{ExplorerSet, 726};
// The same id as CatalogNotOpened, so it needs that message's arguments, libref then member name,
// and comparing ids cannot tell the two failures apart.
inline constexpr MessageId MddbNotOpened = CatalogNotOpened;
// The only id here whose set is written as a number instead of ExplorerSet or TableSet, so a
// search for those names does not find it.
inline constexpr MessageId NoStartBlock{146, 3};  // no block to start a multidimensional database
// The table services' texts: constraint headings, kinds and actions, audit facts.
inline constexpr MessageId ConstraintsTableTab{TableSet, 1285};
// From here on the set matters as much as the number: 247, 248 and 260 occur in both sets with
// different texts. In ExplorerSet 260 is IndexResetLabel, in TableSet ConstraintMessageHeading.
inline constexpr MessageId ConstraintNameHeading{TableSet, 259};
inline constexpr MessageId ConstraintTypeHeading{TableSet, 243};
inline constexpr MessageId ConstraintColumnsHeading{TableSet, 115};
// For a kind-2 constraint the columns pointer of ConstraintEntry leads to the condition's text,
// for the others to int16_t column numbers. The kind has to be tested before either this column or
// the columns one is filled.
inline constexpr MessageId ConstraintConditionHeading{TableSet, 249};
// A first byte of 0 in refLibref means that the constraint references no table, so there is
// nothing to show under this heading.
inline constexpr MessageId ConstraintReferenceHeading{TableSet, 248};
inline constexpr MessageId ConstraintOnDeleteHeading{TableSet, 246};
inline constexpr MessageId ConstraintOnUpdateHeading{TableSet, 247};
inline constexpr MessageId ConstraintMessageHeading{TableSet, 260};
inline constexpr MessageId ConstraintCheckedHeading{TableSet, 258};
// The constraint kinds are powers of two while these numbers go up by one, so a kind cannot simply
// be added to a base. Its bit position can: kind 8 is bit 3, and 1551 + 3 is 1554, the primary
// key.
inline constexpr MessageId ConstraintNotNullKind{TableSet, 1551};
inline constexpr MessageId ConstraintCheckKind{TableSet, 1552};
inline constexpr MessageId ConstraintUniqueKind{TableSet, 1553};
inline constexpr MessageId ConstraintPrimaryKeyKind{TableSet, 1554};
inline constexpr MessageId ConstraintForeignKeyKind{TableSet, 1555};
// ConstraintKind has no value for this one; its last, 16, belongs to the foreign key. A lookup by
// kind alone never arrives here.
inline constexpr MessageId ConstraintReferentialKind{TableSet, 1556};
// host/tables.h declares a global ConstraintDeferred too, the flag bit 4096. Code that uses both
// should qualify them: msg::ConstraintDeferred for the text, ::ConstraintDeferred for the test of
// the flags.
inline constexpr MessageId ConstraintDeferred{TableSet, 1586};
// Action codes are 1, 2 or 4 in ReferringEntry, but these texts are consecutive, so the code needs
// a mapping: 1580 + 4 would be 1584, which is none of the three.
inline constexpr MessageId ConstraintRestrict{TableSet, 1581};
inline constexpr MessageId ConstraintSetNull{TableSet, 1582};
inline constexpr MessageId ConstraintCascade{TableSet, 1583};
inline constexpr MessageId TableYesText{TableSet, 104};
inline constexpr MessageId TableNoText{TableSet, 105};
inline constexpr MessageId AuditTrailLabel{TableSet, 1291};
inline constexpr MessageId AuditBeforeLabel{TableSet, 1292};
// Number 1293 is skipped, so the audit labels cannot be reached by counting up from
// AuditTrailLabel.
inline constexpr MessageId AuditErrorLabel{TableSet, 1294};
inline constexpr MessageId AuditDataLabel{TableSet, 1295};
inline constexpr MessageId AuditActive{TableSet, 1296};
inline constexpr MessageId AuditSuspended{TableSet, 1297};

}  // namespace zolzu2::msg

// The pool flags a multidimensional database's start block is taken with.
inline constexpr uint32_t MddbStartBlockFlags = 8194;
