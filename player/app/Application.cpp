#include "player/app/Application.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "WinNumbers.h"
#include "platform/clock/Clock.h"
#include "platform/library/ModuleCache.h"
#include "player/app/FrameReport.h"
#include "player/app/MainWindow.h"
#include "player/app/WindowIcon.h"
#include "player/app/widgets/BuiltinWidgets.h"
#include "player/archive/Archiver.h"
#include "player/archive/TempFolder.h"
#include "player/audio/Player.h"
#include "player/demo/DemoManager.h"
#include "player/demo/HostServices.h"
#include "player/fonts/Fonts.h"
#include "player/resources/ResourcePack.h"
#include "player/screen/CFullScreen.h"
#include "player/screen/CWindowScreen.h"
#include "player/screen/Frame.h"

namespace {
// "tolv.tpk could not be found", in Shift-JIS.
constexpr const char* PackMissingText =
    "tolv.tpk\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
}  // namespace

CApplication::CApplication(IWindowSystem& system, const PlatformBackends& backends)
    : system_(system), backends_(backends) {}

CApplication::~CApplication() {
  Unwind();
  ExitSequence();
}

void CApplication::Step(const char* what) {
  if (trace_) trace_->push_back(what);
  if (stepHook_) stepHook_(what);
}

int32_t CApplication::InitInstance() {
  Step("lock");
  if (!lock_.Take()) {
    anotherRuns_ = true;  // the player asked for runs already: end silently
    return 0;
  }
  Step("settings");
  settings_.SetNames(ProductName);
  Step("paths");
  startup_ = ReadStartupSettings(settings_);
  // Plug-ins find the private folder as tempDir (the file selector deletes
  // only files it extracted there).
  if (const char* folder = CreateTempFolder(startup_.temp.c_str())) SetHostTempDirectory(folder);

  Step("objects");
  // The program's one library cache, given to the songs through the player.
  cache_ = std::make_unique<CModuleCache>();
  player_ = std::make_unique<CPlayer>(backends_, StandardReaders(), cache_.get());
  // The status line says "Load Song Error!"; this says why.
  player_->SetOutputFailureReport(
      [](const std::string& why) { fprintf(stderr, "tolv: no sound output: %s\n", why.c_str()); });
  window_ =
      std::make_unique<CMainWindow>(system_, player_->Faces(), startup_.startDirectory, startup_.startup);
  window_->SetTrace(trace_);
  window_->SetResourceTeardown([this] { DestroyResources(); });
  CDemoManager* demo = window_->CreateDemoManager(startup_.demoparts);
  RegisterBuiltinWidgets(*demo, startup_.startDirectory);

  Step("player settings");
  player_->ReadSettings(settings_);
  Frame.flipOption = startup_.dxFlip;

  // The palette is the player's own before the start-up skin runs: the
  // classes it starts keep the palette they find, add their colours and
  // give back what they found when they end (at F2 or the next skin).
  Step("palette");
  OpenResourcePack();

  Step("skin");
  if (!demo->LoadSkin(startup_.startup.c_str())) {
    // The box says only "cannot open" and the name; this line says why.
    if (const std::string why = StartupSkinFailure(settings_, startup_); !why.empty())
      fprintf(stderr, "tolv: %s\n", why.c_str());
    char text[200];
    snprintf(text, sizeof text, "cannot open %s", startup_.startup.c_str());
    system_.MessageBox(text, ProductName, true);
    return 0;
  }
  const int32_t width = demo->DisplayWidth(), height = demo->DisplayHeight();

  Step("screens");
  window_->AddScreen(new CFullScreen(*system_.FullScreenOutput()));
  window_->AddScreen(new CWindowScreen(*system_.WindowOutput()));
  window_->SwitchScreen(1, width, height, Frame.displayDepth);

  Step("window");
  if (!system_.CreateMainWindow(WindowTitle, width, height)) return 0;
  // Without the icon file the desktop shows its own.
  if (WindowIcon icon; LoadWindowIcon(WindowIconPath(startup_.startDirectory), icon))
    system_.SetIcon(icon.argb.data(), icon.width, icon.height);
  Step("priority");
  system_.RaiseProcessPriority();
  Step("show");
  system_.Show(true);
  Step("hot keys");
  if (startup_.hotkey) window_->RegisterHotKeys(0, CMainWindow::HotKeyCount, startup_.hotkey);
  Step("open screen");
  const int32_t opened = window_->OpenCurrentScreen(width, height, Frame.displayDepth);
  Step("resources");
  if (!CreateResources()) return 0;
  return opened;
}

void CApplication::OpenResourcePack() {
  pack_ = std::make_unique<CResourcePack>();
  if (pack_->Open(ResourcePackName)) {
    BuildPalette(*pack_);
  } else {
    pack_.reset();
  }
}

int32_t CApplication::CreateResources() {
  if (!pack_) {
    system_.MessageBox(PackMissingText, ProductName, false);
    return 0;
  }
  // The playlist's random order draws from rand().
  const time_t now = time(nullptr);
  srand(now ? unsigned(now) : 1u);
  // The palette was built before the start-up skin ran; what its classes
  // added to it stays.
  LoadFonts(*pack_);
  // Over the archive reader of the backends; the player opens members and
  // the plug-ins list and extract through them.
  archivers_ = std::make_unique<CArchiverBindings>(backends_.archives);
  player_->SetArchivers(archivers_.get());
  if (CDemoManager* demo = window_->DemoManager()) demo->SetArchivers(archivers_.get());
  window_->SetScreenPalette(Frame.palette);
  Frame.paletteChanged = 1;
  return 1;
}

void CApplication::DestroyResources() {
  // The demo manager is gone by now; the player stays a while longer.
  if (player_) player_->SetArchivers(nullptr);
  archivers_.reset();
}

int32_t CApplication::WinMain() {
  system_.SetScriptProbe(this);
  int32_t code = 0;
  if (!InitInstance()) {
    Step("start-up failed");
    Unwind();
    // A start that failed says so to whoever started it; a second start
    // did what it was asked: the player runs.
    code = anotherRuns_ ? 0 : StartUpFailedStatus;
  } else {
    // One drop after start-up, as if the file had been dropped on the
    // window (./run.sh SONG).
    if (const char* drop = std::getenv("TOLV_DROP"); drop && *drop) {
      WindowMessage m;
      m.message = WM_DROPFILES;
      m.files.emplace_back(drop);
      window_->MainWindowProc(m);
    }
    Loop(&code);
  }
  ExitSequence();
  system_.SetScriptProbe(nullptr);
  const int32_t failure = system_.FailureStatus();
  return failure ? failure : code;
}

void CApplication::Loop(int32_t* code) {
  CFrameReport report;
  WindowMessage m;
  for (;;) {
    if (window_->Active() || window_->KeepRunning()) {
      // Never blocks: frames as fast as the screen takes them.
      while (system_.PeekMessage()) {
        if (!system_.GetMessage(m, code)) return;
        window_->MainWindowProc(m);
      }
      if (!window_->Hidden()) {
        CDemoManager* demo = window_->DemoManager();
        if (demo && demo->DeferredOpenPending()) {
          const std::string path = demo->TakeDeferredOpen();
          window_->OpenFile(path.c_str());
        }
        window_->PresentCurrentScreen();
        report.Frame();
      }
    } else {
      if (!system_.GetMessage(m, code)) return;
      window_->MainWindowProc(m);
    }
    AdvancePlayList();
  }
}

void CApplication::AdvancePlayList() {
  if (!player_ || player_->CurrentPlayState() == 1 || player_->LoaderBusy() || player_->Loading()) return;
  player_->TakeRandomOption();
  if (player_->PlayNext()) Clock::SleepMs(0);
}

void CApplication::Unwind() {
  if (window_ && (window_->DemoManager() || system_.HasWindow())) window_->Close();
}

void CApplication::ExitSequence() {
  if (window_) {
    Step("exit");
    window_->UnregisterHotKeys(0, CMainWindow::HotKeyCount);
  }
  if (player_) player_->Stop(StopClose);
  window_.reset();
  player_.reset();
  if (cache_) {
    cache_->FreeAll();
    cache_.reset();
  }
  ReleaseFonts();
  pack_.reset();
}

double CApplication::AudioSeconds() {
  return player_ ? double(player_->Output().GetPosition().written) / 44100.0 : 0.0;
}

bool CApplication::Idle() { return !player_ || (!player_->LoaderBusy() && !player_->Loading()); }
