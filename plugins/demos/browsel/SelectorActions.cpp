// Keys, drives and what choosing an entry does.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "CCommandQueue.h"
#include "FileSelector.h"
#include "SelectorHost.h"

using selector::Host;

namespace {

constexpr int32_t PlayListNext = 8, PlayListClear = 16, PlayListAdd = 20, PlayListLoad = 32,
                  PlayListSave = 33;
constexpr int32_t KeyRoot = 0xDC;  // the backslash key
constexpr int32_t TextureDemoIndex = 2;
constexpr char PlayListName[] = "halvoran.hpl";
constexpr int32_t OwnName = 1;  // the save's flag: a name the selector chose
constexpr size_t ArchiveOutBytes = 1024;
// A playlist command that fails; the player says why on standard error.
constexpr char AddError[] = "PlayList Add Error!", SaveError[] = "PlayList Save Error!";

bool CanList(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  closedir(d);
  return true;
}

int32_t PlayListCommand(int32_t command, const char* path, int32_t flag) {
  return Host && Host->PlayListCommand ? Host->PlayListCommand(command, path, flag) : 0;
}

// Deletes path only when it is a regular file inside the host's temporary
// folder: the file an extraction just wrote.
void DeleteExtracted(const std::string& path) {
  if (!Host || !Host->tempDir || !*Host->tempDir) return;
  const std::string folder = Host->tempDir;
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return;
  if (path.find("/../") != std::string::npos || path.find("/./") != std::string::npos) return;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  unlink(path.c_str());
}

}  // namespace

void FileSelector::EnterLevel(const std::string& dir, const std::string& archive, uint32_t kindFlags) {
  if (historyDepth >= 0 && historyDepth < HistorySize) history[historyDepth] = cursor;
  historyDepth = std::min(historyDepth + 1, HistorySize - 1);
  cursor = 0;
  if (archive.empty()) {
    ReadDirectory(dir);
  } else {
    dir_ = dir;
    ListArchive(archive, kindFlags);
  }
}

void FileSelector::LeaveLevel(const std::string& dir) {
  historyDepth = std::clamp(historyDepth - 1, 0, HistorySize - 1);
  cursor = history[historyDepth];
  ReadDirectory(dir);
}

void FileSelector::Parent() {
  if (mode & ModeNoDrive) return;
  // Backspace leaves an archive for its directory.
  LeaveLevel(InArchive() ? dir_ : ParentDirectory(dir_));
}

void FileSelector::Root() {
  if (!(mode & ModeNoDrive)) LeaveLevel("/");
}

void FileSelector::ShowText(const std::string& path) {
  if (viewer.Load(path.c_str())) mode |= ModeText;
}

void FileSelector::SelectDrive(int32_t step) {
  int32_t d = drive + step;
  // Only the drive of the start ("/") can be made current here.
  while (d >= 0 && d <= LastDrive && d != HomeDrive) d += step;
  if (d < FirstDrive || d > LastDrive) {
    drive = std::clamp(d, FirstDrive, LastDrive);
    mode |= ModeNoDrive;
    historyDepth = 0;
    items_.clear();
    listed_ = false;
    archive_.clear();
    cursor = -1;
    return;
  }
  mode &= ~ModeNoDrive;
  drive = d;
  historyDepth = 0;
  ReadDirectory(dir_);
}

void FileSelector::Choose(bool ctrl, bool insert) {
  const FileItem* entry = Item(cursor);
  if (!entry) return;
  const FileItem item = *entry;  // the list may be replaced below
  if (item.IsDirectory()) {
    if (item.name == "..") {
      Parent();
      return;
    }
    if (InArchive()) return;
    const std::string dir = dir_ + item.name + "/";
    if (CanList(dir))
      EnterLevel(dir, "", 0);
    else
      Relist();
    return;
  }
  if (item.flags & ItemArchiveMask) {
    // A member archive is not entered.
    if (!InArchive()) EnterLevel(dir_, item.name, item.flags);
    return;
  }
  ChooseFile(item, ctrl, insert);
}

void FileSelector::ChooseFile(const FileItem& item, bool ctrl, bool insert) {
  const std::string listed = InArchive() ? "\n" + dir_ + archive_ + "\n" + item.name : dir_ + item.name;
  if (insert && !(item.flags & ItemPlaylist)) {
    // Saved in the directory listed (the archive's, inside an archive),
    // under the selector's own name: never through a link found there.
    if (!PlayListCommand(PlayListSave, (dir_ + PlayListName).c_str(), OwnName))
      selector::ShowStatusMessage(SaveError);
    Relist();
    return;
  }
  if (item.flags & ItemPlaylist) {
    // Playlist commands get the path as listed.
    if (insert) {
      if (!PlayListCommand(PlayListSave, listed.c_str(), 0)) selector::ShowStatusMessage(SaveError);
    } else {
      PlayListCommand(PlayListLoad, listed.c_str(), ctrl ? 1 : 0);
      PlayListCommand(PlayListNext, nullptr, 0);
    }
    return;
  }
  const uint32_t kinds = ItemPluginMask | ItemSkin | ItemText | ItemTexture;
  if (ctrl && !(item.flags & kinds)) {
    if (!PlayListCommand(PlayListAdd, listed.c_str(), 0)) selector::ShowStatusMessage(AddError);
    ++cursor;
    return;
  }
  std::string path = listed;
  bool extracted = false;
  if (InArchive()) {
    char out[ArchiveOutBytes] = {};
    const char* got =
        Host && Host->ExtractArchiveMember ? Host->ExtractArchiveMember(listed.c_str(), out) : nullptr;
    if (!got || !*got) {
      selector::ShowStatusMessage("Load Song Error!");
      return;
    }
    // Only the path the extraction answered is used, and deleted.
    path.assign(got, strnlen(got, ArchiveOutBytes - 1));
    extracted = true;
  }
  bool keepFile = false;
  if (item.flags & ItemDemo) {
    if (!Host || !Host->LoadGuestDemo || Host->LoadGuestDemo(path.c_str()) == 0)
      selector::ShowStatusMessage("Load Demoplugin Error!");
  } else if (item.flags & ItemEffect) {
    if (selector::Queue) selector::Queue->PostSetEffect(path.c_str());
    keepFile = true;  // opened when the command runs
  } else if (item.flags & ItemSynth) {
    if (Host && Host->ReplaceAttachment) Host->ReplaceAttachment(0, path.c_str());
  } else if (item.flags & ItemSkin) {
    // A path too long for the deferred open is never handed out cut.
    if (Host && Host->DeferOpenFile && path.size() < size_t(DeferOpenPathMax))
      Host->DeferOpenFile(path.c_str());
    keepFile = true;  // opened before the next frame
  } else if (item.flags & ItemText) {
    ShowText(path);
  } else if (item.flags & ItemTexture) {
    if (CDemoInstance* texture = Host && Host->GetDemo ? Host->GetDemo(TextureDemoIndex) : nullptr) {
      if (Host->SendDemoMessage)
        Host->SendDemoMessage(texture, DemoMsgLoadTexture, reinterpret_cast<intptr_t>(path.c_str()), 0);
    }
  } else {
    if (!Host || !Host->PlayFile || Host->PlayFile(path.c_str(), item.formatId) != 0)
      selector::ShowStatusMessage("Load Song Error!");
    // The driver program reads the song after the open returns; the copy
    // goes with the private folder.
    keepFile = IsDriverSong(path.c_str());
  }
  if (extracted && !keepFile) DeleteExtracted(path);
}

void FileSelector::AfterKey() {
  const int32_t count = std::max(ItemCount(), 0);
  cursor = std::max(std::min(cursor, count - 1), 0);
  top = std::max(std::min(cursor - visibleRows / 2, count - visibleRows), 0);
  scanPosition = std::max(cursor - visibleRows, 0);
  selector::SetScrollPos(scrollbar, top);
}

int32_t FileSelector::Key(int32_t key) {
  const bool ctrl = selector::CtrlDown();
  switch (key) {
    case VK_BACK:
      Parent();
      break;
    case VK_TAB:
      if (const FileItem* item = Item(cursor); item && (item->flags & ItemDocument))
        ShowText(item->documentPath);
      break;
    case VK_PRIOR:
      cursor -= std::max(visibleRows - 1, 0);
      break;
    case VK_NEXT:
      cursor += std::max(visibleRows - 1, 0);
      break;
    case VK_LEFT:
      SelectDrive(-1);
      break;
    case VK_RIGHT:
      SelectDrive(1);
      break;
    case VK_UP:
      --cursor;
      break;
    case VK_DOWN:
      ++cursor;
      break;
    case VK_INSERT:
      if (ctrl) Choose(true, true);
      break;
    case VK_RETURN:
    case VK_SPACE:
      Choose(ctrl, false);
      break;
    case VK_DELETE:
      PlayListCommand(PlayListClear, nullptr, 0);
      break;
    case KeyRoot:
      Root();
      break;
    default:
      return 0;
  }
  AfterKey();
  return 1;
}
