// Message catalog numbers (set, number) that the module, the simulated host and the tests name.
#pragma once
#include <cstdint>

namespace zolzu2::msg {

struct MessageId {
  int32_t set;
  int32_t number;
};

// The Explorer and the common dialogs.
inline constexpr int32_t ExplorerSet = 614;
inline constexpr MessageId QuestionTitle{ExplorerSet, 50};
inline constexpr MessageId NewCatalogTitle{ExplorerSet, 90};
inline constexpr MessageId NewCatalogPrompt{ExplorerSet, 91};  // %8b: the library
inline constexpr MessageId ExplorerTitle{ExplorerSet, 93};
inline constexpr MessageId DragHint{ExplorerSet, 27};       // %s: the library or catalog
inline constexpr MessageId FileDragHint{ExplorerSet, 667};  // %s: the folder or favourite
inline constexpr MessageId DragNameTooLong{ExplorerSet, 990};  // %*s: a row's name over 32 characters
inline constexpr MessageId NewCatalogName{ExplorerSet, 100};
inline constexpr MessageId CatalogExists{ExplorerSet, 107};
inline constexpr MessageId OkLabel{ExplorerSet, 680};
inline constexpr MessageId CancelLabel{ExplorerSet, 681};
inline constexpr MessageId BrowseLabel{ExplorerSet, 709};
inline constexpr MessageId NothingSelected{ExplorerSet, 844};  // %s: what was to be acted on
inline constexpr MessageId ExplorerBoxTitle{ExplorerSet, 94};  // the title of the Explorer's message boxes

// The Explorer window: its titles by what it opens on (with %*s, the session's suffix,
// and %d, the window's number past the first), its root labels and its option errors.
inline constexpr MessageId ExplorerFirstTitle{ExplorerSet, 1};
inline constexpr MessageId ExplorerNumberedTitle{ExplorerSet, 111};  // %d
inline constexpr MessageId ExplorerRootLabel{ExplorerSet, 11};
inline constexpr MessageId LibrariesTitle{ExplorerSet, 12};
inline constexpr MessageId LibraryContentsTitle{ExplorerSet, 13};  // %*s: the libref
inline constexpr MessageId CatalogContentsTitle{ExplorerSet, 14};  // %*s.%*s
inline constexpr MessageId FilerefsTitle{ExplorerSet, 207};
inline constexpr MessageId FilerefsRootLabel{ExplorerSet, 208};
inline constexpr MessageId SolutionsTitle{ExplorerSet, 249};          // %*s
inline constexpr MessageId SolutionsNumberedTitle{ExplorerSet, 250};  // %*s %d
inline constexpr MessageId FavoritesTitle{ExplorerSet, 651};          // %*s
inline constexpr MessageId FavoritesNumberedTitle{ExplorerSet, 652};  // %*s %d
inline constexpr MessageId ObjectManagerTitle{740, 250};
inline constexpr MessageId ExplorerNotOpened{ExplorerSet, 15};
inline constexpr MessageId OptionNotValid{ExplorerSet, 238};
inline constexpr MessageId LibrefNotAssigned{ExplorerSet, 237};  // %*s: the libref

// What the Explorer's command words say in its message line.
inline constexpr MessageId NoPropertySheet{ExplorerSet, 845};
inline constexpr MessageId ListCopied{ExplorerSet, 855};
inline constexpr MessageId CopyOptionsNotValid{ExplorerSet, 856};
inline constexpr MessageId CustomViewsUnavailable{ExplorerSet, 869};
inline constexpr MessageId NothingToOpen{ExplorerSet, 956};
inline constexpr MessageId CannotOpenKind{ExplorerSet, 957};
inline constexpr MessageId SelectNeedsPattern{ExplorerSet, 958};
inline constexpr MessageId NoSuchColumn{ExplorerSet, 959};
inline constexpr MessageId NoItemMatches{ExplorerSet, 960};
inline constexpr MessageId PatternNotRead{ExplorerSet, 4151};  // %*s %d: the pattern, where it stops
inline constexpr MessageId NoChildNamed{ExplorerSet, 961};  // %*s: the name looked for
inline constexpr MessageId SelectItemsToCopy{ExplorerSet, 265};
inline constexpr MessageId NothingToCopy{ExplorerSet, 268};
inline constexpr MessageId NoHelpFor{143, 111};  // %s: the window's title

// The New chooser's titles by kind, and the name it offers.
inline constexpr MessageId NewChooserTitle{ExplorerSet, 112};
inline constexpr MessageId NewMemberTitle{ExplorerSet, 114};  // %*s: the libref
inline constexpr MessageId NewEntryTitle{ExplorerSet, 115};   // %*s.%*s
inline constexpr MessageId NewSolutionTitle{ExplorerSet, 368};
inline constexpr MessageId UntitledName{ExplorerSet, 220};

// Host folders in the Explorer.
inline constexpr MessageId FolderNodeName{ExplorerSet, 134};  // the default folder node's name
inline constexpr MessageId ColumnName{ExplorerSet, 3};
inline constexpr MessageId ColumnSize{ExplorerSet, 4};
inline constexpr MessageId ColumnType{ExplorerSet, 5};
inline constexpr MessageId ColumnDate{ExplorerSet, 7};
inline constexpr MessageId ColumnPath{ExplorerSet, 103};
inline constexpr MessageId FolderContents{ExplorerSet, 205};  // %*s: the folder's path
inline constexpr MessageId FolderExists{ExplorerSet, 318};    // %*s: the path
inline constexpr MessageId FolderCounts{ExplorerSet, 643};    // %d files, %d folders
// In place of the counts when a folder cannot be listed; %*s: the folder's path.
inline constexpr MessageId FolderMissing{ExplorerSet, 4141};
inline constexpr MessageId FolderNotAFolder{ExplorerSet, 4142};
inline constexpr MessageId FolderNotListed{ExplorerSet, 4143};  // then %*s: the host's status text
inline constexpr MessageId NoFileTypeCommand{ExplorerSet, 117};  // %s: the file type

// Copying and deleting host files and folders.
inline constexpr MessageId CopyingFile{ExplorerSet, 665};  // %*s to %*s: the source, the target folder
inline constexpr MessageId MovingFile{ExplorerSet, 666};   // likewise
inline constexpr MessageId TargetInsideSource{ExplorerSet, 672};  // %*s: the path
// Pasting and duplicating the selections.
inline constexpr MessageId PasteEntriesIntoLibrary{ExplorerSet, 266};
inline constexpr MessageId PasteIntoCatalog{ExplorerSet, 267};
inline constexpr MessageId NothingPastesHere{ExplorerSet, 269};
inline constexpr MessageId NothingToDuplicate{ExplorerSet, 326};
inline constexpr MessageId SelectItemsToDuplicate{ExplorerSet, 327};
inline constexpr MessageId CopyNameTitle{ExplorerSet, 328};
inline constexpr MessageId CopyNamePrompt{ExplorerSet, 329};     // %*s: the name copied
inline constexpr MessageId CopyNameProposal{ExplorerSet, 330};   // %*s: the name copied
inline constexpr MessageId DuplicatingItem{ExplorerSet, 331};    // %s of type %8b
inline constexpr MessageId CopyNameEmpty{ExplorerSet, 519};
inline constexpr MessageId ShortNameProposal{ExplorerSet, 534};  // %*s: the entry copied
inline constexpr MessageId CopyNameUnchanged{ExplorerSet, 731};  // %*s: the name copied
inline constexpr MessageId PasteOneFolder{ExplorerSet, 765};
inline constexpr MessageId PasteTargetNotFolder{ExplorerSet, 766};  // %*s: the target
inline constexpr MessageId PasteItemsIntoFolder{ExplorerSet, 823};
inline constexpr MessageId NothingToPaste{ExplorerSet, 836};
// Drops on libraries and catalogs.
inline constexpr MessageId DropCopyMember{ExplorerSet, 28};  // %8b.%*s to %8b.%*s
inline constexpr MessageId DropMoveMember{ExplorerSet, 29};
inline constexpr MessageId DropCopyEntry{ExplorerSet, 30};  // %8b.%*s.%*s.%8b to %8b.%*s.%*s.%8b
inline constexpr MessageId DropMoveEntry{ExplorerSet, 31};
inline constexpr MessageId FileTypeNotMember{ExplorerSet, 954};
inline constexpr MessageId LibraryTakesNoFiles{ExplorerSet, 955};
inline constexpr MessageId FileNameNotMember{ExplorerSet, 4102};  // %*s: the file's name
inline constexpr MessageId CopyOntoItself{ExplorerSet, 668};      // %*s: the path
inline constexpr MessageId CopyMessageTitle = ExplorerBoxTitle;
inline constexpr MessageId ExistsQuestionTitle{ExplorerSet, 712};  // of FolderExists, asked before a copy
inline constexpr MessageId CopyRefusedTitle{ExplorerSet, 720};
inline constexpr MessageId TargetIsFile{ExplorerSet, 718};  // %*s: the folder to make
inline constexpr MessageId TargetIsFileNote{ExplorerSet, 719};
inline constexpr MessageId TargetBothKinds{ExplorerSet, 721};  // %*s: the target
inline constexpr MessageId TargetBothKindsNote{ExplorerSet, 722};
inline constexpr MessageId TargetIsFolder{ExplorerSet, 723};  // %*s: the target
inline constexpr MessageId TargetIsFolderNote{ExplorerSet, 724};
inline constexpr MessageId TargetNotAFolder{ExplorerSet, 764};  // %*s: the target folder
inline constexpr MessageId EntryNotCopied{ExplorerSet, 671};    // %*s: the entry
inline constexpr MessageId EntryNotCopiedNote{ExplorerSet, 634};

// Member operations.
inline constexpr MessageId MemberOntoItself{ExplorerSet, 18};      // %8b.%*s: the target
inline constexpr MessageId ReplaceMemberQuestion{ExplorerSet, 20};  // %8b.%*s: the target
// %8b.%*s.%*s %8b: the target libref, catalog, entry and type
inline constexpr MessageId EntryOntoItself{ExplorerSet, 19};
inline constexpr MessageId ReplaceEntryQuestion{ExplorerSet, 21};
inline constexpr MessageId ProfileNotDeleted{ExplorerSet, 47};
inline constexpr MessageId ProfileNotRenamed{ExplorerSet, 53};
inline constexpr MessageId NoCaseVariantChosen{ExplorerSet, 535};  // %d %s %8b %8b: count, name, type, libref
inline constexpr MessageId CaseVariantsTitle{ExplorerSet, 545};
inline constexpr MessageId CaseVariantsNote{ExplorerSet, 737};
inline constexpr MessageId GoOnQuestion{ExplorerSet, 725};

// Deleting the Explorer's selection and host files and folders.
inline constexpr MessageId FolderQuestionFirst{ExplorerSet, 1};      // %*s: the path, where the text takes it
inline constexpr MessageId DeleteSeveralQuestion{ExplorerSet, 41};
inline constexpr MessageId DeletingMember{ExplorerSet, 42};          // %8b.%*s
inline constexpr MessageId DeletingEntry{ExplorerSet, 43};           // %8b.%u.%*s.%*s
inline constexpr MessageId DeleteNothingSelected{ExplorerSet, 45};
inline constexpr MessageId DeleteEntryQuestion{ExplorerSet, 26};     // %8b.%s.%*s.%*s
inline constexpr MessageId DeleteMemberQuestion{ExplorerSet, 25};    // %8b.%*s
inline constexpr MessageId DeleteItemQuestion{ExplorerSet, 221};     // %*s: the name
inline constexpr MessageId DeleteSelectedItems{ExplorerSet, 258};
inline constexpr MessageId DeleteFilerefQuestion{ExplorerSet, 532};  // %8b
inline constexpr MessageId FolderNotEmpty{ExplorerSet, 716};
inline constexpr MessageId FolderDeleteAll{ExplorerSet, 717};
inline constexpr MessageId FavoriteDeleteTitle{ExplorerSet, 730};
inline constexpr MessageId TreeNotDeleted{ExplorerSet, 764};         // %*s: the folder
inline constexpr MessageId PathGone{ExplorerSet, 772};               // %*s: the path
inline constexpr MessageId DeleteRefused{ExplorerSet, 828};

// Renaming the Explorer's selection and host files and folders.
inline constexpr MessageId DescriptionLabel{ExplorerSet, 6};
inline constexpr MessageId LibraryNotRenamed{ExplorerSet, 116};
inline constexpr MessageId GoOnAfterRename{ExplorerSet, 739};
inline constexpr MessageId PathAndNameTooLong{ExplorerSet, 757};
inline constexpr MessageId PathDoesNotFit{ExplorerSet, 4150};  // %*s %d: the path, the field's width
inline constexpr MessageId FolderOntoFile{ExplorerSet, 760};
inline constexpr MessageId FileOntoFolder{ExplorerSet, 761};
inline constexpr MessageId RenameRefused{ExplorerSet, 829};
inline constexpr MessageId TopFolderNotRenamed{ExplorerSet, 4133};  // %*s: the folder
inline constexpr MessageId RenameTitle{ExplorerSet, 840};

// Keys on Explorer items.
inline constexpr MessageId DeleteLibraryQuestion{ExplorerSet, 22};  // %8b: the libref
inline constexpr MessageId DeleteCatalogQuestion{ExplorerSet, 25};  // %8b.%*s
inline constexpr MessageId DeleteCatalogTitle{ExplorerSet, 46};
inline constexpr MessageId RenameCatalogTitle{ExplorerSet, 51};
inline constexpr MessageId RenameCatalogPrompt{ExplorerSet, 52};  // %s: the current name
inline constexpr MessageId NameEmpty{ExplorerSet, 104};
inline constexpr MessageId KeyMessageTitle = ExplorerBoxTitle;
inline constexpr MessageId LibraryNotChangeable{ExplorerSet, 149};  // %8b
inline constexpr MessageId CatalogNotChangeable{ExplorerSet, 150};  // %8b.%u
inline constexpr MessageId NoKeyAction{ExplorerSet, 263};           // %*s: the key, %8b: the type
inline constexpr MessageId LibraryReadOnly{ExplorerSet, 579};       // %8b
inline constexpr MessageId LibraryProtected{ExplorerSet, 580};      // %*s: the key, %8b: the libref
inline constexpr MessageId CatalogReadOnly{ExplorerSet, 581};       // %8b.%u

// NEWFILEREF, NEWFOLDER, NEWPOINTER and NEWCOMMAND.
inline constexpr MessageId FilerefTaken{ExplorerSet, 203};  // %8b: the fileref
inline constexpr MessageId NewFilerefTitle{ExplorerSet, 230};
inline constexpr MessageId NewFilerefNameLabel{ExplorerSet, 231};
inline constexpr MessageId NewFilerefPathLabel{ExplorerSet, 257};
inline constexpr MessageId FilerefNameChanged{ExplorerSet, 324};  // %*s: the name as entered
inline constexpr MessageId NewCommandTitle{ExplorerSet, 348};
inline constexpr MessageId EditCommandTitle{ExplorerSet, 349};
inline constexpr MessageId CommandNameLabel{ExplorerSet, 350};
inline constexpr MessageId CommandTextLabel{ExplorerSet, 351};
inline constexpr MessageId CommandDefaultText{ExplorerSet, 352};
inline constexpr MessageId CommandDefaultName{ExplorerSet, 353};
inline constexpr MessageId CommandExists{ExplorerSet, 354};
inline constexpr MessageId NewFolderTitle{ExplorerSet, 355};
inline constexpr MessageId EditFolderTitle{ExplorerSet, 356};
inline constexpr MessageId FolderNamePrompt{ExplorerSet, 357};
inline constexpr MessageId FolderDefaultName{ExplorerSet, 358};
inline constexpr MessageId FolderItemExists{ExplorerSet, 359};
inline constexpr MessageId FilePointerTitle{ExplorerSet, 360};
inline constexpr MessageId EntryPointerTitle{ExplorerSet, 361};
inline constexpr MessageId MemberPointerTitle{ExplorerSet, 362};
inline constexpr MessageId PointerNameLabel{ExplorerSet, 363};
inline constexpr MessageId PointerTargetLabel{ExplorerSet, 364};
inline constexpr MessageId PointerExists{ExplorerSet, 365};
inline constexpr MessageId PointerTargetParts{ExplorerSet, 366};

// The icon selector: its title, the custom-icon group and icons (name, then a blank and
// the 1-based index), the views of its pop-up menu and its two labels.
inline constexpr MessageId IconSelectorTitle{ExplorerSet, 673};
inline constexpr MessageId CustomIconGroup{ExplorerSet, 770};
inline constexpr MessageId CustomIconName{ExplorerSet, 771};
inline constexpr MessageId IconViewLarge{ExplorerSet, 923};
inline constexpr MessageId IconViewSmall{ExplorerSet, 924};
inline constexpr MessageId IconViewList{ExplorerSet, 925};
inline constexpr MessageId IconViewDetails{ExplorerSet, 926};
inline constexpr MessageId IconGroupLabel{ExplorerSet, 943};
inline constexpr MessageId IconListLabel{ExplorerSet, 944};

// The registry editor.
inline constexpr MessageId RegistryValueName{ExplorerSet, 109};  // the value list's first column
inline constexpr MessageId RegistryValueData{ExplorerSet, 110};  // its second column
inline constexpr MessageId RegistryTitle{ExplorerSet, 122};      // also the merged registry's prefix
inline constexpr MessageId RegistryDefaultValue{ExplorerSet, 127};  // how the value "@" is listed
inline constexpr MessageId RegistryKeyContents{ExplorerSet, 573};   // %*s: the key's label
inline constexpr MessageId RegistryNameHasSeparator{ExplorerSet, 832};  // and 833
inline constexpr MessageId RegistrySignedTitle{ExplorerSet, 142};   // a value dialog's title, by type
inline constexpr MessageId RegistryUnsignedTitle{ExplorerSet, 143};
inline constexpr MessageId RegistryStringTitle{ExplorerSet, 222};   // also a link's
inline constexpr MessageId RegistryBinaryTitle{ExplorerSet, 320};
inline constexpr MessageId RegistryDoubleTitle{ExplorerSet, 520};
inline constexpr MessageId RegistryValuesReadOnly{ExplorerSet, 235};   // and 236
inline constexpr MessageId RegistryRootUnchangeable{ExplorerSet, 503};
// The value dialogs and the editing of values.
inline constexpr MessageId RegistryValueExists{ExplorerSet, 146};      // and 147
inline constexpr MessageId RegistryValueNotChanged{ExplorerSet, 148};
inline constexpr MessageId RegistryValueDataInvalid{ExplorerSet, 225};
inline constexpr MessageId RegistryBaseTitle{ExplorerSet, 228};
inline constexpr MessageId RegistryValueNameMissing{ExplorerSet, 270};
inline constexpr MessageId RegistryNoValueSelected{ExplorerSet, 272};
inline constexpr MessageId RegistryValueNameLabel{ExplorerSet, 682};
inline constexpr MessageId RegistryValueDataLabel{ExplorerSet, 683};
inline constexpr MessageId RegistryHexadecimal{ExplorerSet, 684};
inline constexpr MessageId RegistryDecimal{ExplorerSet, 685};
inline constexpr MessageId RegistryFindTitle{ExplorerSet, 568};
// Registry files, the Options dialog and Find.
inline constexpr MessageId RegistryFilesName{ExplorerSet, 246};  // the file dialogs' "*.zolxreg"
inline constexpr MessageId AllFilesName{ExplorerSet, 502};
inline constexpr MessageId RegeditOkLabel{ExplorerSet, 78};
inline constexpr MessageId RegeditCancelLabel{ExplorerSet, 79};
inline constexpr MessageId RegeditHelpLabel{ExplorerSet, 275};
inline constexpr MessageId RegeditOptionsTitle{ExplorerSet, 505};
inline constexpr MessageId RegeditTwoRootsChoice{ExplorerSet, 506};
inline constexpr MessageId RegeditMergedChoice{ExplorerSet, 507};
inline constexpr MessageId RegeditViewTypeTitle{ExplorerSet, 508};
inline constexpr MessageId RegeditViewTypeHelp{ExplorerSet, 509};
inline constexpr MessageId RegeditSystemLabel{ExplorerSet, 510};  // its help line follows, as each box's
inline constexpr MessageId RegeditStatusLabel{ExplorerSet, 512};
inline constexpr MessageId RegeditHexLabel{ExplorerSet, 514};
inline constexpr MessageId RegeditResetLabel{ExplorerSet, 516};
inline constexpr MessageId RegeditResetHelp{ExplorerSet, 517};
inline constexpr MessageId RegeditResetUnread{ExplorerSet, 518};
inline constexpr MessageId RegeditOptionsNotStored{ExplorerSet, 538};
inline constexpr MessageId RegeditOptionsPartlyStored{ExplorerSet, 539};
inline constexpr MessageId RegeditFindTextHelp{ExplorerSet, 559};
inline constexpr MessageId RegeditFindScopeLabel{ExplorerSet, 560};
inline constexpr MessageId RegeditFindKeysHelp{ExplorerSet, 562};
inline constexpr MessageId RegeditFindNamesHelp{ExplorerSet, 564};
inline constexpr MessageId RegeditFindDataHelp{ExplorerSet, 566};
inline constexpr MessageId RegeditFindTextLabel{ExplorerSet, 703};
inline constexpr MessageId RegeditFindKeysLabel{ExplorerSet, 704};
inline constexpr MessageId RegeditFindNamesLabel{ExplorerSet, 705};
inline constexpr MessageId RegeditFindDataLabel{ExplorerSet, 706};
inline constexpr MessageId RegeditFindButton{ExplorerSet, 707};
// New keys, deletion, copy and paste, renaming.  Questions of several lines go on with the
// numbers after the first.
inline constexpr MessageId RegistryNewKeyTitle{ExplorerSet, 245};
inline constexpr MessageId RegistryNewKeyPrompt{ExplorerSet, 60};
inline constexpr MessageId RegistryKeyNameMissing{ExplorerSet, 271};
inline constexpr MessageId RegistryNameAllBlanks{ExplorerSet, 837};
inline constexpr MessageId RegistryNameTrailingBlanks{ExplorerSet, 640};
inline constexpr MessageId RegistryKeyExists{ExplorerSet, 224};
inline constexpr MessageId RegistryKeyNotDeletable{ExplorerSet, 128};
inline constexpr MessageId RegistryNoKeySelected{ExplorerSet, 424};
inline constexpr MessageId RegistryRemoveQuestion{ExplorerSet, 414};
inline constexpr MessageId RegistryRemoveTitle{ExplorerSet, 839};
inline constexpr MessageId RegistryDeleteKeyQuestion{ExplorerSet, 498};
inline constexpr MessageId RegistryDeleteUsersKey{ExplorerSet, 521};     // 3 lines
inline constexpr MessageId RegistryKeyNotUsers{ExplorerSet, 524};        // 2 lines
inline constexpr MessageId RegistryDeleteUsersValue{ExplorerSet, 526};   // 3 lines
inline constexpr MessageId RegistryValueNotUsers{ExplorerSet, 529};      // 2 lines
inline constexpr MessageId RegistryNotCopyable{ExplorerSet, 585};
inline constexpr MessageId RegistryReplaceQuestion{ExplorerSet, 604};
inline constexpr MessageId RegistryMergeKeyQuestion{ExplorerSet, 631};   // 4 lines
inline constexpr MessageId RegistryRenameTitle{ExplorerSet, 840};
inline constexpr MessageId RegistryRenamePrompt{ExplorerSet, 583};
inline constexpr MessageId RegistryNotRenamable{ExplorerSet, 584};
inline constexpr MessageId RegistryRenameReadOnly{ExplorerSet, 591};     // 2 lines
inline constexpr MessageId RegistryRenameUsersKey{ExplorerSet, 593};     // 4 lines
inline constexpr MessageId RegistryValueOnlySystem{ExplorerSet, 597};    // 2 lines
inline constexpr MessageId RegistryRenameUsersValue{ExplorerSet, 599};   // 5 lines
inline constexpr MessageId RegistryLongPathQuestion{ExplorerSet, 605};   // 4 lines

// The Explorer Options window.
inline constexpr MessageId OptionsTitle{ExplorerSet, 298};
inline constexpr MessageId OptionsTabMembers{ExplorerSet, 299};
inline constexpr MessageId OptionsTabEntries{ExplorerSet, 300};
inline constexpr MessageId OptionsTabFiles{ExplorerSet, 301};
inline constexpr MessageId OptionsTabRoots{ExplorerSet, 314};
inline constexpr MessageId OptionsListLabel{ExplorerSet, 407};    // the types that have an icon
inline constexpr MessageId OptionsUnsetLabel{ExplorerSet, 549};   // the types that have none
inline constexpr MessageId OptionsColumnType{ExplorerSet, 408};
inline constexpr MessageId OptionsColumnDescription{ExplorerSet, 409};
inline constexpr MessageId OptionsResetQuestion{ExplorerSet, 414};
inline constexpr MessageId OptionsResetTitle{ExplorerSet, 839};
inline constexpr MessageId OptionsTabHelp{ExplorerSet, 415};
inline constexpr MessageId OptionsListHelp{ExplorerSet, 416};
inline constexpr MessageId OptionsAddHelp{ExplorerSet, 417};
inline constexpr MessageId OptionsModifyHelp{ExplorerSet, 418};
inline constexpr MessageId OptionsResetHelp{ExplorerSet, 419};
inline constexpr MessageId OptionsToggleHelp{ExplorerSet, 420};
inline constexpr MessageId OptionsNothingSelected{ExplorerSet, 424};
inline constexpr MessageId OptionsNotOpened{ExplorerSet, 577};
inline constexpr MessageId HelpLabel{ExplorerSet, 686};
inline constexpr MessageId OptionsAddLabel{ExplorerSet, 690};
inline constexpr MessageId OptionsModifyLabel{ExplorerSet, 691};
inline constexpr MessageId OptionsResetLabel{ExplorerSet, 692};
inline constexpr MessageId OptionsToggleLabel{ExplorerSet, 693};
inline constexpr MessageId OptionsLongestLabel{ExplorerSet, 696};  // only sizes the buttons
inline constexpr MessageId OptionsCloseLabel{ExplorerSet, 708};    // OK's label once a change is stored
// The type editor (its Add and Modify buttons take the options window's labels and help
// lines; its Remove button the label of the options window's third button).
inline constexpr MessageId TypeEditorAddTitle{ExplorerSet, 426};
inline constexpr MessageId TypeEditorModifyTitle{ExplorerSet, 423};
inline constexpr MessageId TypeColumnLabel{ExplorerSet, 307};
inline constexpr MessageId TypeColumnCommand{ExplorerSet, 308};
inline constexpr MessageId TypeActionBlank{ExplorerSet, 425};
inline constexpr MessageId TypeLabelReserved{ExplorerSet, 433};
inline constexpr MessageId TypeAddActionTitle{ExplorerSet, 434};
inline constexpr MessageId TypeModifyActionTitle{ExplorerSet, 435};
inline constexpr MessageId TypeLabelTooLong{ExplorerSet, 436};
inline constexpr MessageId TypeExists{ExplorerSet, 437};
inline constexpr MessageId TypeListUnread{ExplorerSet, 438};
inline constexpr MessageId TypeMenuLoadedShort{ExplorerSet, 449};
inline constexpr MessageId TypeNothingChanged{ExplorerSet, 450};   // under the text of a refused call's status
inline constexpr MessageId TypeMenuNotRestored{ExplorerSet, 451};  // the same, when undoing was refused too
// Two lines: a save of the user's keys refused because a save cut off earlier left its
// copies (module/kept_keys.h).
inline constexpr MessageId KeptStageLeft{ExplorerSet, 452};
// Two lines: the type changed in another session after the editor read it.
inline constexpr MessageId TypeChangedElsewhere{ExplorerSet, 454};
// The file types page: a key whose name no type has (longer than a type, or ending in a
// blank), its row's description and the refusal of an act on it; and an icon removal
// refused because the icon changed after the list showed it.
inline constexpr MessageId FileTypeUnusable{ExplorerSet, 456};
inline constexpr MessageId FileTypeUnusableRefused{ExplorerSet, 457};
inline constexpr MessageId OptionsIconChanged{ExplorerSet, 458};
inline constexpr MessageId TypeResetQuestion{ExplorerSet, 445};  // four lines
inline constexpr MessageId TypeNameBlank{ExplorerSet, 533};
inline constexpr MessageId TypeIconNeeded{ExplorerSet, 540};  // three lines
inline constexpr MessageId TypeIconHelp{ExplorerSet, 550};
inline constexpr MessageId TypeNameHelp{ExplorerSet, 551};
inline constexpr MessageId TypeDescriptionHelp{ExplorerSet, 552};
inline constexpr MessageId TypeDefaultHelp{ExplorerSet, 553};
inline constexpr MessageId TypeListHelp{ExplorerSet, 554};
inline constexpr MessageId TypeSetDefaultHelp{ExplorerSet, 555};
inline constexpr MessageId TypeResetHelp{ExplorerSet, 556};
inline constexpr MessageId TypeIconLabel{ExplorerSet, 687};
inline constexpr MessageId TypeRemoveLabel = OptionsResetLabel;
inline constexpr MessageId TypeDefaultLabel{ExplorerSet, 694};
inline constexpr MessageId TypeSetDefaultLabel{ExplorerSet, 695};
inline constexpr MessageId TypeResetLabel = OptionsLongestLabel;
inline constexpr MessageId TypeNameLabel{ExplorerSet, 710};
inline constexpr MessageId TypeDescriptionLabel{ExplorerSet, 711};
inline constexpr MessageId TypeIconRemoveQuestion{ExplorerSet, 736};
// The Explorer's initial root nodes as page 4 shows them.
inline constexpr MessageId RootFilerefs{ExplorerSet, 208};
inline constexpr MessageId RootFiles{ExplorerSet, 134};
inline constexpr MessageId RootLibraries{ExplorerSet, 2};
inline constexpr MessageId RootExtensions{ExplorerSet, 809};
inline constexpr MessageId RootResults{ExplorerSet, 547};
// The member and catalog-entry types: message 1 their count (members: plus one), then one
// type per message.
inline constexpr int32_t MemberTypeSet = 617;
inline constexpr int32_t EntryTypeSet = 64;

// A command word the window does not know: %s, the word.
inline constexpr MessageId CommandNotValid{142, 47};

// Registry key prefixes of stored library definitions: the usual one and the second.
inline constexpr int32_t LibraryDefinitionSet = 634;
inline constexpr MessageId LibraryDefinitionKey{LibraryDefinitionSet, 13};
inline constexpr MessageId LibraryDefinitionKeyAlt{LibraryDefinitionSet, 14};

// The pattern engine's exports of captures and counters; each takes the symbol's name.
inline constexpr int32_t PatternSet = 426;
inline constexpr MessageId SymbolReadOnly{PatternSet, 88};
inline constexpr MessageId SymbolNotSet{PatternSet, 89};
inline constexpr MessageId CounterTooLarge{PatternSet, 92};
inline constexpr MessageId CaptureNotNumber{PatternSet, 93};
inline constexpr MessageId SymbolNameInvalid{PatternSet, 94};
inline constexpr MessageId SymbolValueTooLong{PatternSet, 95};
inline constexpr MessageId SymbolTableGone{PatternSet, 96};
inline constexpr MessageId SymbolTableFull{PatternSet, 97};

// The selector dialog: its OK button's label by mode.
inline constexpr int32_t SelectorSet = 615;
inline constexpr MessageId SelectorOkLabel{SelectorSet, 10};
inline constexpr MessageId SelectorSaveLabel{SelectorSet, 12};
inline constexpr MessageId SelectorOpenLabel{SelectorSet, 76};
inline constexpr MessageId SelectorLibraryHeading{SelectorSet, 66};  // the library window's title and one-name heading

// The Options window (set 633) and the option group it never shows.
inline constexpr int32_t OptionsSet = 633;
inline constexpr MessageId HiddenOptionGroup{220, 302};
inline constexpr MessageId SysOptionsTitle{OptionsSet, 3};
inline constexpr MessageId SysOptionsNameHeader{OptionsSet, 4};
inline constexpr MessageId SysOptionsDescriptionHeader{OptionsSet, 5};
inline constexpr MessageId SysOptionsValueHeader{OptionsSet, 6};
inline constexpr MessageId SysOptionsRootListTitle{OptionsSet, 8};
inline constexpr MessageId SysOptionsGroupListTitle{OptionsSet, 9};     // %*s: the group's label
inline constexpr MessageId SysOptionsSubgroupListTitle{OptionsSet, 10};  // %*s: the subgroup's label
inline constexpr MessageId SysOptionsOneSubgroup{OptionsSet, 14};
inline constexpr MessageId SysOptionsOneOption{OptionsSet, 15};
inline constexpr MessageId SysOptionsFalseItem{OptionsSet, 20};
inline constexpr MessageId SysOptionsTrueItem{OptionsSet, 21};
inline constexpr MessageId SysOptionsRootCounted{OptionsSet, 22};
inline constexpr MessageId SysOptionsRootStatus{OptionsSet, 23};  // %*s: 633/22, %d: the rows
inline constexpr MessageId SysOptionsModifyItem{OptionsSet, 24};  // also the edit prompt's title
inline constexpr MessageId SysOptionsResetItem{OptionsSet, 25};
inline constexpr MessageId SysOptionsOpenItem{OptionsSet, 28};
inline constexpr MessageId SysOptionsFindItem{OptionsSet, 29};
inline constexpr MessageId SysOptionsFindTitle{OptionsSet, 32};
inline constexpr MessageId SysOptionsNameLabel{OptionsSet, 33};
inline constexpr MessageId SysOptionsNotFound{OptionsSet, 34};  // %*s: the name entered
inline constexpr MessageId SysOptionsNotFoundHint{OptionsSet, 35};
inline constexpr MessageId SysOptionsValueLabel{OptionsSet, 36};
inline constexpr MessageId SysOptionsRefused{OptionsSet, 37};  // %*s: the option's name
inline constexpr MessageId SysOptionsRefusedMissing{OptionsSet, 38};
inline constexpr MessageId SysOptionsRefusedSyntax{OptionsSet, 39};
inline constexpr MessageId SysOptionsRefusedWarning{OptionsSet, 40};
inline constexpr MessageId SysOptionsRefusedRange{OptionsSet, 41};
inline constexpr MessageId SysOptionsRefusedChoice{OptionsSet, 42};
inline constexpr MessageId SysOptionsRefusedTitle{OptionsSet, 43};
inline constexpr MessageId SysOptionsRefusedTooLong{OptionsSet, 44};
inline constexpr MessageId SysOptionsSubgroupsCounted{OptionsSet, 45};  // %d
inline constexpr MessageId SysOptionsOptionsCounted{OptionsSet, 46};    // %d

// The tabbed property sheets: their tab titles and the member sheet's title.
inline constexpr int32_t PropertySheetSet = 684;
// The table services' texts: a table's facts, its constraints and their kinds.
inline constexpr int32_t TableSet = 226;
inline constexpr MessageId SheetTabGeneral{143, 317};
inline constexpr MessageId SheetTabAggregations{PropertySheetSet, 151};
inline constexpr MessageId SheetTabMeasures{PropertySheetSet, 152};
inline constexpr MessageId SheetTabDimensions{PropertySheetSet, 153};
inline constexpr MessageId SheetTabDetails{PropertySheetSet, 154};
inline constexpr MessageId MemberSheetTitle{PropertySheetSet, 158};  // %8b.%*s
inline constexpr MessageId SheetTabOther{PropertySheetSet, 168};
inline constexpr MessageId SheetTabPasswords{PropertySheetSet, 181};

constexpr bool operator==(MessageId a, MessageId b) { return a.set == b.set && a.number == b.number; }

}  // namespace zolzu2::msg
