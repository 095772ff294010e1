// CD audio on a CD-ROM drive, against a fake drive: what F10's play of a
// track asks the drive, how each failure comes back, and that the device is
// closed again whatever happened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/PlatformBackends.h"
#include "platform/cd/DriveCdAudio.h"
#include "player/audio/CdTrack.h"
#include "support/platform/FakeCdDrive.h"

namespace {

using Calls = std::vector<std::string>;

// Start blocks of a 12-track audio CD and where its lead-out begins.
FakeCdDrive AudioCd() {
  FakeCdDrive d;
  // Each start block is its track's play start and the end of the track before: block 0 plus the
  // 150 frames before block zero is 00:02:00.
  for (int32_t lba : {0, 18775, 35212, 52987, 70350, 88122, 104530, 121018, 139733, 156480, 173205, 190875})
    d.tracks.push_back({lba, false});
  // The last track plays up to this block, which the drive is asked for as entry 170 right after
  // the track's own entry.
  d.leadOut = 224553;
  return d;
}

// A mixed-mode disc: the program's data in track 1, audio after it.
FakeCdDrive MixedModeCd() {
  FakeCdDrive d;
  // The true flag marks a data track, so playing track 1 stops after its entry with
  // CdAudioDataTrack. Track 2 starts at 31234 + 150 = 31384 frames, which is 418 s and 34 frames,
  // so 06:58:34.
  d.tracks = {{0, true}, {31234, false}, {50211, false}};
  d.leadOut = 70000;
  return d;
}

FakeCdDrive NoDisc() { return FakeCdDrive(); }

// The drive is taken by value and changed on that copy, so each case gets its own fake; a
// captureless lambda converts to the function pointer.
FakeCdDrive With(FakeCdDrive d, void (*change)(FakeCdDrive&)) {
  change(d);
  return d;
}

// Every case plays through PlayCdTrack with the same first argument, so only the track number
// varies.
int32_t PlayCdTrackOn(ICdAudio& cd, int32_t track) { return PlayCdTrack(cd, 77, track); }

TEST(DriveCdAudio, PlaysATrackToTheNextOneAndClosesTheDeviceWhateverHappens) {
  struct Case {
    const char* what;
    FakeCdDrive drive;
    int32_t track;
    int32_t result;
    // These are the drive calls in the order the fake records them; a case that opens no device
    // expects no close.
    Calls calls;
  } cases[] = {
      {"track 1 plays to the start of track 2",
       AudioCd(),
       1,
       CdAudioOk,
       {"open /dev/cdrom", "status", "header", "entry 1", "entry 2", "play 00:02:00-04:12:25", "close"}},
      {"the last track plays to the lead-out",
       AudioCd(),
       12,
       CdAudioOk,
       {"open /dev/cdrom", "status", "header", "entry 12", "entry 170", "play 42:27:00-49:56:03", "close"}},
      {"track 0", AudioCd(), 0, CdAudioOutOfRange, {"open /dev/cdrom", "status", "header", "close"}},
      {"track 13 of 12", AudioCd(), 13, CdAudioOutOfRange, {"open /dev/cdrom", "status", "header", "close"}},
      {"the track byte alone counts",
       AudioCd(),
       0x1FF,
       CdAudioOutOfRange,
       {"open /dev/cdrom", "status", "header", "close"}},
      {"a data track",
       MixedModeCd(),
       1,
       CdAudioDataTrack,
       {"open /dev/cdrom", "status", "header", "entry 1", "close"}},
      {"the audio after a data track",
       MixedModeCd(),
       2,
       CdAudioOk,
       {"open /dev/cdrom", "status", "header", "entry 2", "entry 3", "play 06:58:34-11:11:36", "close"}},
      {"no disc",
       With(NoDisc(), [](FakeCdDrive& d) { d.status = CDS_NO_DISC; }),
       1,
       CdAudioNotReady,
       {"open /dev/cdrom", "status", "close"}},
      {"tray open",
       With(NoDisc(), [](FakeCdDrive& d) { d.status = CDS_TRAY_OPEN; }),
       1,
       CdAudioNotReady,
       {"open /dev/cdrom", "status", "close"}},
      {"a drive busy spinning up",
       With(AudioCd(), [](FakeCdDrive& d) { d.status = CDS_DRIVE_NOT_READY; }),
       1,
       CdAudioNotReady,
       {"open /dev/cdrom", "status", "close"}},
      {"no status and no disc",
       With(NoDisc(), [](FakeCdDrive& d) { d.status = CDS_NO_INFO; }),
       1,
       CdAudioNotReady,
       {"open /dev/cdrom", "status", "header", "close"}},
      {"no status but a disc",
       With(AudioCd(), [](FakeCdDrive& d) { d.status = CDS_NO_INFO; }),
       1,
       CdAudioOk,
       {"open /dev/cdrom", "status", "header", "entry 1", "entry 2", "play 00:02:00-04:12:25", "close"}},
      {"no drive at either path",
       With(AudioCd(), [](FakeCdDrive& d) { d.paths.clear(); }),
       1,
       CdAudioNoDrive,
       {"open /dev/cdrom", "open /dev/sr0"}},
      {"/dev/sr0 without /dev/cdrom",
       With(AudioCd(), [](FakeCdDrive& d) { d.paths = {"/dev/sr0"}; }),
       1,
       CdAudioOk,
       {"open /dev/cdrom", "open /dev/sr0", "status", "header", "entry 1", "entry 2",
        "play 00:02:00-04:12:25", "close"}},
      {"a table of contents past 100 minutes",
       With(AudioCd(),
            [](FakeCdDrive& d) {
              // These blocks are near INT32_MAX: adding the 150 frames before block zero would
              // overflow int32_t, so the case expects CdAudioOutOfRange after both entries are
              // read and before any play.
              d.tracks = {{0, false}, {2147483000, false}};
              d.leadOut = 2147483647;
            }),
       2,
       CdAudioOutOfRange,
       {"open /dev/cdrom", "status", "header", "entry 2", "entry 170", "close"}},
      {"a drive without an audio path",
       With(AudioCd(), [](FakeCdDrive& d) { d.refusePlay = true; }),
       1,
       CdAudioCannotPlay,
       {"open /dev/cdrom", "status", "header", "entry 1", "entry 2", "play 00:02:00-04:12:25", "close"}},
  };
  // The loop variable is not const because the fake records its calls and open descriptors into
  // c.drive, which is checked after the play.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // /dev/cdrom is tried first and /dev/sr0 only when it cannot be opened, as the expected calls
    // show.
    DriveCdAudio cd(c.drive, {"/dev/cdrom", "/dev/sr0"});
    EXPECT_EQ(PlayCdTrackOn(cd, c.track), c.result);
    EXPECT_EQ(c.drive.calls, c.calls);
    // Every device opened is closed again, after a success and after each failure alike.
    EXPECT_EQ(c.drive.openFds, 0);
  }
}

// The conversion adds 150 frames and then splits at 75 frames a second and 60 seconds a minute; a
// total below zero clamps to 00:00:00. For example, 449849 gives 449999 frames, which is 5999 s
// and 74 frames, so 99:59:74.
TEST(DriveCdAudio, BlockAddressesCountTheTwoSecondsBeforeBlockZero) {
  struct Case {
    int32_t lba;
    int minute, second, frame;
  } cases[] = {
      {0, 0, 2, 0},          // the first track of most discs
      {18775, 4, 12, 25},    // 18925 frames: 252 s and 25 frames
      {190875, 42, 27, 0},   // 191025 frames: 2547 s exactly
      {224553, 49, 56, 3},   // 224703 frames: 2996 s and 3 frames
      {-150, 0, 0, 0},       // a hidden track before track 1
      {-151, 0, 0, 0},       // nothing comes before 00:00:00
      {449849, 99, 59, 74},  // the last address a disc can have
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lba);
    CdMsf m = CdLbaToMsf(c.lba);
    EXPECT_EQ(m.minute, c.minute);
    EXPECT_EQ(m.second, c.second);
    EXPECT_EQ(m.frame, c.frame);
  }
}

TEST(DriveCdAudio, PositionsWithinATrackAndMisusedDevicesFail) {
  FakeCdDrive drive = AudioCd();
  DriveCdAudio cd(drive, {"/dev/cdrom"});
  // Only the "CDAudio" device type opens; any other type answers CdAudioNoDrive before the drive
  // is asked anything.
  EXPECT_EQ(cd.Open("waveaudio", nullptr), CdAudioNoDrive);
  EXPECT_TRUE(drive.calls.empty()) << "another device type does not touch the drive";

  int32_t device = 0;
  ASSERT_EQ(cd.Open("CDAudio", &device), CdAudioOk);
  // Play needs a time format first; a format of 0 and a device id that was never opened are both
  // refused.
  EXPECT_EQ(cd.Play(device, 0, 1, 2), CdAudioBadCommand) << "no time format set";
  EXPECT_EQ(cd.SetTimeFormat(device, 0), CdAudioBadCommand);
  EXPECT_EQ(cd.SetTimeFormat(device + 1, CdTimeFormatTmsf), CdAudioBadCommand);
  ASSERT_EQ(cd.SetTimeFormat(device, CdTimeFormatTmsf), CdAudioOk);

  // Track 2 at 1:02.10 up to track 3 at 0:00.05.
  drive.calls.clear();
  // TMSF packs the track in the low byte, then minutes, seconds and frames: track 2 at 1:02.10 is
  // 4500 + 150 + 10 = 4660 frames in. 23585 frames are 314 s and 35 frames, and 35367 are 471 s
  // and 42 frames.
  EXPECT_EQ(cd.Play(device, 0, 2 | 1 << 8 | 2 << 16 | 10 << 24, 3 | 5 << 24), CdAudioOk);
  // 18775 + 4660 + 150 = 23585 frames; 35212 + 5 + 150 = 35367 frames.
  EXPECT_EQ(drive.calls.back(), "play 05:14:35-07:51:42");
  // A position past the end of the range.
  EXPECT_EQ(cd.Play(device, 0, 2 | 10 << 8, 3), CdAudioOutOfRange);
  EXPECT_EQ(cd.Play(device, 0, 2, 0), CdAudioOutOfRange) << "track 0 as the end";

  // Closing gives up the device id: a second Close and a later Play on it fail with
  // CdAudioBadCommand, and the drive holds no descriptor.
  EXPECT_EQ(cd.Close(device), CdAudioOk);
  EXPECT_EQ(cd.Close(device), CdAudioBadCommand);
  EXPECT_EQ(cd.Play(device, 0, 1, 2), CdAudioBadCommand);
  EXPECT_EQ(drive.openFds, 0);
  for (const std::string& call : drive.calls) EXPECT_NE(call, "bad fd");
}

// The system's drive calls on a device that is no CD-ROM drive, and on
// paths where nothing is.
TEST(DriveCdAudio, TheSystemDriveFailsOnADeviceThatIsNoCdDrive) {
  // With the real ioctl drive, paths that do not exist give CdAudioNoDrive, while /dev/null opens
  // but gives no drive status, so the play stops as not ready.
  DriveCdAudio none(IoctlCdDrive(), {"/nonexistent/cdrom", "/nonexistent/sr0"});
  EXPECT_EQ(PlayCdTrackOn(none, 1), CdAudioNoDrive);
  DriveCdAudio null(IoctlCdDrive(), {"/nonexistent/cdrom", "/dev/null"});
  EXPECT_EQ(PlayCdTrackOn(null, 1), CdAudioNotReady);
}

TEST(DriveCdAudio, TheHeadlessPlatformHasNoDrive) {
  // The variable is saved and put back, set or unset as it was, so later tests see the same
  // environment; DefaultPlatformBackends is expected to read it on each call.
  const char* was = std::getenv("TOLV_PLATFORM");
  std::string saved = was ? was : "";
  setenv("TOLV_PLATFORM", "headless", 1);
  EXPECT_EQ(&DefaultPlatformBackends().cd, &NullCdAudio());
  setenv("TOLV_PLATFORM", "sdl", 1);
  EXPECT_EQ(&DefaultPlatformBackends().cd, &DeviceCdAudio());
  if (was)
    setenv("TOLV_PLATFORM", saved.c_str(), 1);
  else
    unsetenv("TOLV_PLATFORM");
}
}  // namespace
