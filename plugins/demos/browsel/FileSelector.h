#pragma once
// One placed file selector: the list of the directory (or archive) shown,
// the background probe's position, the cursor and its history per level,
// the placed scrollbar and arrow buttons, and the text viewer it owns.
//
// The selector keeps its own directory (absolute, '/'-separated, ending in
// '/'): the process's working directory, which every thread shares, is
// read once at construction and never changed. While an archive is listed,
// archive_ names it inside dir_.
#include <cstdint>
#include <string>
#include <vector>

#include "DemoInfo.h"
#include "DirectoryNames.h"
#include "DisplayText.h"
#include "FileItem.h"
#include "TextViewer.h"

class FileSelector {
 public:
  static constexpr int32_t RowHeight = 12;
  // The rows begin below the header strips; a click in the name column
  // (x 0 ... NameAreaWidth - 1) chooses.
  static constexpr int32_t ListTop = 8, NameAreaWidth = 96;
  static constexpr int32_t HistorySize = 256;
  static constexpr int32_t FirstDrive = 1, LastDrive = 26, HomeDrive = 3;
  static constexpr int32_t ModeNoDrive = 1, ModeText = 2;

  // Reads the loaders' extension lists from the live device and starts in
  // the working directory.
  FileSelector();

  // The instance messages (the class answers the class ones).
  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);

  // Listing. dir: absolute, ending in '/'; an archive by its entry name in
  // the directory listed. A directory that cannot be read lists nothing.
  void ReadDirectory(const std::string& dir);
  // kindFlags: the entry's archive kind bits (which binding reads it).
  void ListArchive(const std::string& name, uint32_t kindFlags);
  // The directory or archive shown, read again.
  void Relist();

  // The probe: entries probed in turn from the scan position until all are
  // or more than budgetMs passed since start (the entry in progress is
  // finished). True when entries remain.
  bool ProbeSlice(uint32_t start, uint32_t budgetMs);
  bool NeedsProbe() const;

  // FileSelectorKey: 1 when the key was handled.
  int32_t Key(int32_t key);

  // The entry at index, null outside the list.
  const FileItem* Item(int32_t index) const;
  int32_t ItemCount() const { return listed_ ? int32_t(items_.size()) : -1; }
  const std::vector<FileItem>& Items() const { return items_; }
  const std::string& Directory() const { return dir_; }
  bool InArchive() const { return !archive_.empty(); }
  // The path line: the directory or archive shown, as it is drawn.
  std::string PathLine() const;

  int32_t mode = 0;
  int32_t drive = HomeDrive;
  int32_t cursor = 0, top = 0;
  int32_t visibleRows = (100 - ListTop) / RowHeight;
  int32_t scanPosition = 0, scanDone = 0;
  int32_t history[HistorySize] = {};
  int32_t historyDepth = 32;
  LoaderTable loaders;
  TextViewer viewer;
  uint32_t repeatTick = 0;
  int32_t ownIndex = -1, scrollbar = -1, leftButton = -1, rightButton = -1;
  int32_t visible = 1;
  int32_t x = 0, y = 0, width = 640, height = 100;
  int32_t mouseX = -1, mouseY = -1;
  int32_t buttons = 0;

 private:
  void ReadLoaderTable();
  void AddEntry(FileItem item);
  void FinishListing();
  void UpdateScrollBar() const;
  void MoveTo(int32_t nx, int32_t ny);
  void SetSize(int32_t w, int32_t h);
  void PlaceWidgets(int32_t index);
  void Draw(const DemoSurface* surface);
  void DrawRow(const struct FrameView& view, int32_t row, const FileItem& item, bool isCursor);
  void AutoRepeat();
  // The mouse position last stored lies over the names (where a click
  // chooses).
  bool InNameArea() const;
  intptr_t TextViewProc(int32_t message, intptr_t a, intptr_t b);

  // Keys and actions.
  void Parent();
  void Root();
  void EnterLevel(const std::string& dir, const std::string& archive, uint32_t kindFlags);
  void LeaveLevel(const std::string& dir);
  void Choose(bool ctrl, bool insert);
  void ChooseFile(const FileItem& item, bool ctrl, bool insert);
  void SelectDrive(int32_t step);
  void ShowText(const std::string& path);
  void AfterKey();

  std::vector<FileItem> items_;
  bool listed_ = false;
  std::string dir_;
  std::string archive_;
  uint32_t archiveKind_ = 0;
  DirectoryNames names_;
};

// The directory with its last part dropped ("/a/b/" -> "/a/"; "/" stays).
std::string ParentDirectory(const std::string& dir);
// A member name the selector lists: 1 to 255 bytes within the record's
// field, no leading '/' or '\', no drive ("X:"), no ".." part, no byte
// below 0x20 nor 0x7F.
bool IsSafeMemberName(const char* field, size_t fieldSize);
