// What the selector dialog, the selector windows and the library controls show and tell
// by number: their texts (SelectorSet), the event that accepts a choice and an attribute
// of the engine list.
#pragma once
#include <cstdint>

#include "host/messages.h"

namespace zolzu2::msg {

// The selector dialog's buttons, labels and hints.
inline constexpr MessageId SelectorGoUpLong{SelectorSet, 1};
inline constexpr MessageId SelectorGoUpShort{SelectorSet, 2};
inline constexpr MessageId SelectorCreateLibraryLong{SelectorSet, 3};
inline constexpr MessageId SelectorCreateCatalogLong{SelectorSet, 4};
inline constexpr MessageId SelectorCreateLibraryShort{SelectorSet, 5};
inline constexpr MessageId SelectorCreateCatalogShort{SelectorSet, 6};
inline constexpr MessageId SelectorEngineLabel{SelectorSet, 8};
inline constexpr MessageId SelectorCancelLabel{SelectorSet, 13};
inline constexpr MessageId SelectorBrowseLabel{SelectorSet, 14};
inline constexpr MessageId SelectorAdvancedLabel{SelectorSet, 15};
inline constexpr MessageId SelectorLibraryNameLabel{SelectorSet, 16};
inline constexpr MessageId SelectorFileNameLabel{SelectorSet, 17};
inline constexpr MessageId SelectorMemberNameLabel{SelectorSet, 18};
inline constexpr MessageId SelectorEntryNameLabel{SelectorSet, 19};
inline constexpr MessageId SelectorFileTypeLabel{SelectorSet, 20};
inline constexpr MessageId SelectorMemberTypeLabel{SelectorSet, 21};
inline constexpr MessageId SelectorEntryTypeLabel{SelectorSet, 22};
inline constexpr MessageId SelectorNameHint{SelectorSet, 23};
inline constexpr MessageId SelectorEngineHint{SelectorSet, 24};
inline constexpr MessageId SelectorTypeHint{SelectorSet, 25};
inline constexpr MessageId SelectorAllEngines{SelectorSet, 26};
inline constexpr MessageId SelectorAllTypes{SelectorSet, 27};
inline constexpr MessageId SelectorNoTypesTitle{SelectorSet, 72};
inline constexpr MessageId SelectorNoTypes{SelectorSet, 73};
inline constexpr MessageId SelectorNoEnginesTitle{SelectorSet, 74};
inline constexpr MessageId SelectorNoEngines{SelectorSet, 75};
inline constexpr MessageId SelectorEntryNameHint{SelectorSet, 28};
inline constexpr MessageId SelectorMemberNameHint{SelectorSet, 29};
inline constexpr MessageId SelectorToggleDetails{SelectorSet, 53};
inline constexpr MessageId SelectorDescriptionLabel{SelectorSet, 58};
inline constexpr MessageId SelectorDescriptionHint{SelectorSet, 59};
// The selector windows' titles and headings.
inline constexpr MessageId SelectorOpenTitle{SelectorSet, 11};
inline constexpr MessageId SelectorSaveMemberTitle{SelectorSet, 63};
inline constexpr MessageId SelectorEntryTitle{SelectorSet, 64};
inline constexpr MessageId SelectorMemberTitle{SelectorSet, 65};
inline constexpr MessageId SelectorLibraryTitle = SelectorLibraryHeading;
inline constexpr MessageId SelectorLibrariesHeading{SelectorSet, 67};  // %d
inline constexpr MessageId SelectorFileTitle{SelectorSet, 68};         // also the one-file heading
inline constexpr MessageId SelectorFilesHeading{SelectorSet, 69};      // %d
inline constexpr MessageId SelectorItemHeading{SelectorSet, 70};
inline constexpr MessageId SelectorSaveEntryTitle{SelectorSet, 79};
inline constexpr MessageId SelectorDefaultTitle{SelectorSet, 99};
// What the selector dialog refuses and asks: most are two lines, the first with the name.
inline constexpr MessageId SelectorProblemTitle{SelectorSet, 35};
inline constexpr MessageId SelectorReplaceQuestion{SelectorSet, 30};  // %*s%*s%*s
inline constexpr MessageId SelectorReplaceTitle{SelectorSet, 31};
inline constexpr MessageId SelectorTooMany{SelectorSet, 32};
inline constexpr MessageId SelectorTooManyCount{SelectorSet, 33};  // %d
inline constexpr MessageId SelectorNoneAllowed{SelectorSet, 34};
inline constexpr MessageId SelectorNotLibrary{SelectorSet, 36};  // %*s
inline constexpr MessageId SelectorNotLibraryHint{SelectorSet, 37};
inline constexpr MessageId SelectorNotExisting{SelectorSet, 38};  // %*s
inline constexpr MessageId SelectorNotExistingHint{SelectorSet, 39};
inline constexpr MessageId SelectorDescriptionNotRead{SelectorSet, 150};  // %*s: library.member
inline constexpr MessageId SelectorNoSuchEntry{SelectorSet, 40};  // %*s
inline constexpr MessageId SelectorNoSuchEntryHint{SelectorSet, 41};
inline constexpr MessageId SelectorNoSuchFile{SelectorSet, 43};  // %*s
inline constexpr MessageId SelectorNoSuchFileHint{SelectorSet, 44};
inline constexpr MessageId SelectorBadFileName{SelectorSet, 45};  // %*s
inline constexpr MessageId SelectorFileNameHint{SelectorSet, 46};
inline constexpr MessageId SelectorBadLibraryName{SelectorSet, 47};  // %*s
inline constexpr MessageId SelectorLibraryNameHint{SelectorSet, 48};
inline constexpr MessageId SelectorBadMemberName{SelectorSet, 49};  // %*s
inline constexpr MessageId SelectorMemberNameLimit{SelectorSet, 50};
inline constexpr MessageId SelectorBadEntryName{SelectorSet, 51};  // %*s
inline constexpr MessageId SelectorEntryNameLimit{SelectorSet, 52};
inline constexpr MessageId SelectorNameTheCatalog{SelectorSet, 54};
inline constexpr MessageId SelectorPeriodInMember{SelectorSet, 55};
inline constexpr MessageId SelectorShortEntryName{SelectorSet, 60};
inline constexpr MessageId SelectorChooseLibrary{SelectorSet, 61};
inline constexpr MessageId SelectorChooseLibraryTitle{SelectorSet, 62};
inline constexpr MessageId SelectorCreateItQuestion{SelectorSet, 77};
inline constexpr MessageId SelectorLibraryReadOnly{SelectorSet, 78};
inline constexpr MessageId SelectorLibraryReadOnlyTitle = SelectorChooseLibraryTitle;

}  // namespace zolzu2::msg

// The event kind of a selector's OK and Cancel told to its owner, and of the window event
// the description field takes before the result is read.
inline constexpr uint32_t SelectorAcceptEvent = 8195;
